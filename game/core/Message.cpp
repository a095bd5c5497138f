/*
 * Defines the message base's destructor body and its class-name text.
 */
#include "game/core/Message.h"

#include <typeinfo>

#include "engine/core/Object.h"

Message::~Message() = default;

std::string Message::ToString() const {
    // Message is polymorphic, so typeid yields the derived class of the object.
    return Engine::DemangledName(typeid(*this).name());
}
