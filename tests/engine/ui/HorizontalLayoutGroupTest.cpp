// HorizontalLayoutGroup: a row of the active children, each its own width apart plus the spacing,
// centred on the parent, placed before the frame is drawn.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/UiModule.h"

namespace {

using namespace Engine;

RectTransform* Child(Scene& s, GameObject* parent, float width, float pivotX = 0.5f) {
    auto* rect =
        static_cast<RectTransform*>(GameObject::CreateDormant("Child", s, parent, true)->transform());
    rect->sizeDelta = {width, 20};
    rect->pivot = {pivotX, 0.5f};
    rect->anchoredPosition = {999, 7};
    return rect;
}

TEST(HorizontalLayoutGroup, LinesUpTheActiveChildrenCentredInTheFrameTheyAreMade) {
    Runtime runtime;
    Scene& scene = runtime.CreateScene("Row");
    GameObject* row = GameObject::CreateDormant("Row", scene, nullptr, true);
    auto* layout = row->AddComponent<UI::HorizontalLayoutGroup>();
    layout->spacing = 10;
    RectTransform* a = Child(scene, row, 30);
    RectTransform* hidden = Child(scene, row, 500);
    hidden->gameObject()->SetActive(false);
    RectTransform* b = Child(scene, row, 30, 0);
    RectTransform* c = Child(scene, row, 50);
    runtime.Activate(*row);
    runtime.Tick(0.1f);
    // 30 + 10 + 30 + 10 + 50 = 130 wide, from -65.
    EXPECT_FLOAT_EQ(a->anchoredPosition.x, -50);
    EXPECT_FLOAT_EQ(b->anchoredPosition.x, -25) << "placed by its pivot at the left edge";
    EXPECT_FLOAT_EQ(c->anchoredPosition.x, 40);
    EXPECT_FLOAT_EQ(a->anchoredPosition.y, 7) << "vertical positions are left alone";
    EXPECT_FLOAT_EQ(hidden->anchoredPosition.x, 999);

    // A child added during a frame has its place before the frame is drawn.
    RectTransform* d = Child(scene, row, 30);
    runtime.Activate(*d->gameObject());
    runtime.Tick(0.1f);
    EXPECT_FLOAT_EQ(a->anchoredPosition.x, -70);
    EXPECT_FLOAT_EQ(d->anchoredPosition.x, 70);
}

TEST(HorizontalLayoutGroup, RegisteringTheUiModuleTwiceIsHarmless) {
    RegisterUiModule();
    RegisterUiModule();
    const TypeInfo* info = TypeRegistry::Get().Find("HorizontalLayoutGroup");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type, std::type_index(typeid(UI::HorizontalLayoutGroup)));
}

}  // namespace
