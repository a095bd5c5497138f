/*
 * Switches the object first and notifies last, so handlers already see the new Open().
 */
#include "game/core/View.h"

#include "engine/core/GameObject.h"

void View<void>::Show(bool show) {
    gameObject()->SetActive(show);
    open_ = show;
    if (show)
        OnShow.Invoke();
    else
        OnHide.Invoke();
}
