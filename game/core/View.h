// Views: presentation components kept in step with the models they show.
//
// View<> is the plain view, shown and hidden as a whole. View<T> is bound to one model and
// re-renders in Sync whenever a model that implements IViewable raises OnChanged. (C++ cannot
// give a class and a class template the same name, so the plain view is View<>: `class
// GameLostView : public View<> {...}`, `class SlingshotView : public View<SlingshotGame> {...}`.)
#pragma once

#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "game/core/IViewable.h"

template <class T = void>
class View;

template <>
class View<void> : public Engine::Component {
  public:
    Engine::Event<> OnShow;  // raised each time the view is shown, even when it already was
    Engine::Event<> OnHide;  // raised each time the view is hidden

    // Whether the view was last shown rather than hidden; false until the first Show or Hide,
    // whatever the object's initial activity.
    bool Open() const { return open_; }

    // Activates or deactivates the view's own object with its children, then notifies. A hidden
    // view keeps its model bindings and bus subscriptions.
    void Show(bool show);
    void Show() { Show(true); }
    void Hide() { Show(false); }

  protected:
    View() = default;

  private:
    bool open_ = false;
};

template <class T>
class View : public View<> {
  public:
    // Stores the model, subscribes to its OnChanged when it has one, and renders it once. An
    // earlier binding stays subscribed: a view bound twice follows both models.
    void Bind(T* model);
    // Binds to the first T among the active objects of the loaded scenes; false when none.
    bool TryAutoBind();
    // As TryAutoBind; no model is a MissingObjectError "{view} did not find a {T} in scene".
    void AutoBind();

    // Re-renders from the model. Called at binding and on every change of a bound IViewable.
    virtual void Sync(T* /*model*/) {}

  protected:
    View() = default;

    // Models in a scene are held weakly, so a destroyed model reads as none.
    using Handle = std::conditional_t<std::is_base_of_v<Engine::Object, T>, Engine::Ref<T>, T*>;
    Handle target{};

  private:
    static IViewable* AsViewable(T* model) {
        if constexpr (std::is_base_of_v<IViewable, T>)
            return model;
        else if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<IViewable*>(model);
        else
            return nullptr;
    }
};

template <class T>
void View<T>::Bind(T* model) {
    target = model;
    if (IViewable* viewable = model ? AsViewable(model) : nullptr)
        viewable->OnChanged.Add(this, [this, model] { Sync(model); });
    Sync(model);
}

template <class T>
bool View<T>::TryAutoBind() {
    T* model = Engine::FindFirstObjectByType<T>(Engine::FindObjectsInactive::Exclude);
    if (!model) return false;
    Bind(model);
    return true;
}

template <class T>
void View<T>::AutoBind() {
    if (!TryAutoBind())
        throw Engine::MissingObjectError(ToString() + " did not find a " + Engine::TypeName<T>() +
                                         " in scene");
}
