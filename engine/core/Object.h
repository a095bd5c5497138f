// Base of everything that lives in a scene (game objects, components) or in the asset database.
// Each object carries a shared life flag so that weak handles (Ref<T>) can tell when it is gone.
#pragma once

#include <memory>
#include <string>

namespace Engine {

struct LifeFlag {
    bool alive = true;
};

class Object {
  public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // True once Destroy has been requested; the object is freed at the end of the frame.
    bool IsDestroyRequested() const { return destroyRequested_; }
    const std::shared_ptr<LifeFlag>& Life() const { return life_; }
    unsigned long long InstanceId() const { return instanceId_; }

    // "Name (Type)" for game objects' components, the name for game objects.
    virtual std::string ToString() const = 0;

  protected:
    void MarkDestroyRequested() { destroyRequested_ = true; }
    void MarkDead() { life_->alive = false; }
    friend class Lifecycle;
    friend class GameObject;

  private:
    std::shared_ptr<LifeFlag> life_ = std::make_shared<LifeFlag>();
    unsigned long long instanceId_ = NextInstanceId();
    bool destroyRequested_ = false;
    static unsigned long long NextInstanceId();
};

// Request destruction of a game object (with its children and components) or a component.
// The object is freed at the end of the current frame.
void Destroy(Object* object);

// Name of a type as written in content and error messages: the bare class name for game types,
// the name with namespaces for others (demangled).
std::string DemangledName(const char* mangled);
template <class T>
std::string TypeName() {
    return DemangledName(typeid(T).name());
}

}  // namespace Engine
