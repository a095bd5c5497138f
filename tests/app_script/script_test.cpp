/*
 * Tests the script player from text to effect: which lines parse and how bad ones are reported, on
 * which frame each command acts, and how object references turn into points to click. Parsing
 * tests call ParseScript directly. Timing tests step a real Runtime in frames of 0.1 s, with the
 * player called before and after each Tick, and a probe component writes the input state it sees
 * into a journal that is compared frame by frame. Reference tests add a small canvas and a
 * registered component to that setup, then check the resolved object, its window point and the
 * error raised when there is none.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ScriptPlayer.h"
#include "engine/backend/Backend.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/ScreenRects.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

using Engine::GameObject;
using Engine::Runtime;
using Engine::Vector2;

namespace {

// Stands in for a window and renderer. With renders false, CaptureFrame reports failure, which is
// how a test provokes a screenshot error; set it to true before running a script whose screenshot
// should succeed.
class FakeBackend : public Engine::Backend {
  public:
    bool renders = false;
    bool PollEvents() override { return true; }
    void Present() override {}
    bool CaptureFrame(Engine::Image& out) override {
        if (!renders) return false;
        // Width and height differ so that swapping them would show up in the size checks, and the
        // single red corner pixel shows whether rows or columns were flipped.
        out.width = 3;
        out.height = 2;
        out.rgba.assign(3 * 2 * 4, 0);
        out.rgba[0] = 255;  // top-left pixel red
        out.rgba[3] = 255;
        return true;
    }
    bool Renders() const override { return renders; }
};

// Returns the message of the ScriptError, or a fixed marker when parsing succeeds, so both
// outcomes compare as strings. Any other exception type escapes and fails the calling test.
std::string ErrorOf(const std::string& text) {
    try {
        ParseScript(text, "play.txt");
    } catch (const ScriptError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

// ---------------------------------------------------------------- parsing

TEST(ScriptParse, BadLinesNameFileLineAndWhatWasExpected) {
    // expected is a fragment searched for anywhere after the file and line prefix, except for the
    // marker "(no error)", which has to match the whole result.
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"tapp 1 2", "unknown command \"tapp\"; expected one of "},
        {"tap 1", "tap takes 2 arguments, found 1; expected tap X Y"},
        {"tap 1 2 3", "tap takes 2 arguments, found 3; expected tap X Y"},
        {"wait", "wait takes 1 argument, found 0; expected wait SECONDS"},
        {"wait -1", "a duration cannot be negative (\"-1\"); expected wait SECONDS"},
        {"wait 1s", "\"1s\" is not a number; expected wait SECONDS"},
        {"drag 1 2 3 4 x", "\"x\" is not a number; expected drag X1 Y1 X2 Y2 SECONDS"},
        {"down 1 nan", "\"nan\" is not a number; expected down X Y"},
        {"hold 1 2 inf", "\"inf\" is not a number; expected hold X Y SECONDS"},
        {"key spacebar", "unknown key \"spacebar\"; expected a key name"},
        {"keyup", "keyup takes 1 argument, found 0; expected keyup NAME"},
        {"mouse-move 3", "mouse-move takes 2 arguments, found 1; expected mouse-move DX DY"},
        {"screenshot \"shots/a.png", "a quoted argument is not closed"},
        {"tap-ref", "tap-ref takes 1 argument, found 0; expected tap-ref REF"},
        {"hold-ref Panel.items[x] 1", "bad index in reference \"Panel.items[x]\""},
        {"hold-ref Panel.items[99999999999999999999999] 1",
         "(no error)"},  // too big: found nothing at run time
        {"drag-ref A.b C.d", "drag-ref takes 3 arguments, found 2; expected drag-ref REF1 REF2 SECONDS"},
        {"tap-ref \"\"", "an empty reference; expected tap-ref REF"},
    };
    for (const Case& c : cases) {
        // The comment and the blank line put the tested line third, so the expected prefix is
        // play.txt:3. This also proves that skipped lines still count.
        std::string error = ErrorOf(std::string("# taps\n\n") + c.line + "\nwait 1\n");
        if (std::string(c.expected) == "(no error)") {
            EXPECT_EQ(error, c.expected) << c.line;
            continue;
        }
        // rfind with position 0 can only match at the very start, so this is a starts-with check.
        EXPECT_EQ(error.rfind("play.txt:3: ", 0), 0u) << c.line << " -> " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.line << " -> " << error;
    }
}

TEST(ScriptParse, CommentsBlankLinesQuotesAndLineEndings) {
    Script s = ParseScript(
        "  # a whole-line comment\r\n"
        "\r\n"
        "tap 10.5 -2   # trailing comment\r\n"
        "tap-ref \"Canvas/Work Button\"\n"
        "key Space\n"
        "\t\n",
        "play.txt");
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[0].op, ScriptCommand::Op::Tap);
    EXPECT_EQ(s.commands[0].line, 3);
    EXPECT_EQ(s.commands[0].numbers, (std::vector<float>{10.5f, -2}));
    EXPECT_EQ(s.commands[1].words, std::vector<std::string>{"Canvas/Work Button"});
    EXPECT_EQ(s.commands[2].line, 5);
}

TEST(ScriptParse, AMissingFileIsAScriptError) {
    try {
        ScriptPlayer::Load("/nonexistent/play.txt");
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/play.txt"), std::string::npos);
    }
}

// ---------------------------------------------------------------- timing

namespace {

// What the input state was in each Update, one line per frame with something to say.
class InputProbe : public Engine::Component {
  public:
    // Borrowed from the fixture. Update writes through it without a null check, so it has to be
    // set before the first Tick.
    std::vector<std::string>* journal = nullptr;
    void Update() override {
        std::string line;
        auto add = [&](const std::string& s) { line += (line.empty() ? "" : " ") + s; };
        if (Engine::Input::GetMouseButtonDown(0)) add("press");
        if (Engine::Input::GetMouseButtonUp(0)) add("release");
        // The release frame is included so that the point where the button came up is logged too;
        // a drag's end position is checked this way.
        if (Engine::Input::GetMouseButton(0) || Engine::Input::GetMouseButtonUp(0)) {
            Engine::Vector3 p = Engine::Input::mousePosition();
            add("at " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        }
        if (Engine::Input::GetKeyDown("space")) add("space-down");
        if (Engine::Input::GetKeyUp("space")) add("space-up");
        if (!line.empty())
            journal->push_back("f" + std::to_string(Engine::Runtime::Current().FrameCount()) + " " + line);
    }
};

class ScriptRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // The screen height turns window y, which grows downward, into screen y, which grows
        // upward: screen y is 1280 minus window y. The expected points in the tests below depend
        // on this size.
        Engine::Screen::Set(720, 1280, 96);
        scene = &rt.CreateScene("Level");
        GameObject::Create("Probe", scene)->AddComponent<InputProbe>()->journal = &journal;
    }
    // Runs the script as the runner does, for `frames` frames of 0.1 s.
    void Play(const std::string& text, int frames) {
        // Replaces the player but keeps the Runtime and journal, so a second call goes on with the
        // frame numbers of the first.
        player = std::make_unique<ScriptedPlay>(ParseScript(text, "play.txt"));
        for (int i = 0; i < frames; ++i) Frame();
    }
    // The order matters: BeforeFrame feeds the input that components read during Tick, and
    // AfterFrame takes screenshots once the frame is complete.
    void Frame() {
        player->BeforeFrame(rt, backend, 0.1f);
        rt.Tick(0.1f);
        player->AfterFrame(rt, backend);
    }
    Runtime rt;
    Engine::Scene* scene = nullptr;
    FakeBackend backend;
    std::unique_ptr<ScriptedPlay> player;
    std::vector<std::string> journal;
};

}  // namespace

// The wait uses up frames 1 to 3 at 0.1 s each, so the press lands on frame 4. A tap takes two
// frames, press then release, and wait 0 adds none, which puts the second press on frame 6.
TEST_F(ScriptRun, WaitLetsItsSecondsPassBeforeTheNextCommand) {
    // Window y 280 is screen y 1000.
    Play("wait 0.3\ntap 10 280\nwait 0\ntap 20 280\n", 8);
    EXPECT_EQ(journal, (std::vector<std::string>{"f4 press at 10,1000", "f5 release at 10,1000",
                                                 "f6 press at 20,1000", "f7 release at 20,1000"}));
    EXPECT_TRUE(player->Finished());
}

// In screen coordinates the drag goes from (0,0) to (100,100). Its 0.4 s are four frames, so it
// moves 25 pixels per frame and releases at the end point on frame 5. The hold presses on frame 6
// and releases 0.2 s later, on frame 8.
TEST_F(ScriptRun, DragMovesSmoothlyOverItsSecondsAndHoldReleasesOnTime) {
    Play("drag 0 1280 100 1180 0.4\nhold 50 1280 0.2\n", 9);
    EXPECT_EQ(journal, (std::vector<std::string>{"f1 press at 0,0", "f2 at 25,25", "f3 at 50,50",
                                                 "f4 at 75,75", "f5 release at 100,100", "f6 press at 50,0",
                                                 "f7 at 50,0", "f8 release at 50,0"}));
}

TEST_F(ScriptRun, FinishedOnlyOnceTheLastCommandHasRun) {
    player = std::make_unique<ScriptedPlay>(ParseScript("key space\n", "play.txt"));
    EXPECT_FALSE(player->Finished());
    Frame();
    EXPECT_FALSE(player->Finished());  // the release is still due
    Frame();
    EXPECT_TRUE(player->Finished());
    EXPECT_EQ(journal, (std::vector<std::string>{"f1 space-down", "f2 space-up"}));

    // Back-to-back presses keep a frame apart, so polling code sees each one.
    journal.clear();
    // Two frames have already run in this Runtime, so the new script starts at f3 although its
    // player is fresh.
    Play("key space\nkey space\n", 4);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"f3 space-down", "f4 space-up", "f5 space-down", "f6 space-up"}));
}

TEST_F(ScriptRun, KeysAndMouseMotionDriveTheInputState) {
    // Two frames cover the wait, with w held throughout, and the axis climbs by 0.3 per frame to
    // 0.6 instead of jumping to its limit.
    Play("keydown w\nwait 0.2\nkeyup w\nmouse-move 10 -5\nmouse-move 2 0\n", 2);
    EXPECT_NEAR(Engine::Input::GetAxis("Vertical"), 0.6f, 1e-5);
    EXPECT_TRUE(Engine::Input::GetKey("w"));
    // The key release and both mouse moves take no time, so all three run in this one frame. The
    // moves add up to 10 + 2 = 12 across, and the window's -5 down becomes +5 up on the axis.
    Frame();
    EXPECT_TRUE(Engine::Input::GetKeyUp("w"));
    EXPECT_NEAR(Engine::Input::GetAxis("Mouse X"), 12 * Engine::Input::kMouseAxisPerPixel, 1e-5);
    EXPECT_NEAR(Engine::Input::GetAxis("Mouse Y"), 5 * Engine::Input::kMouseAxisPerPixel, 1e-5);
    // Mouse motion belongs to a single frame, so with no further move the axis reads exactly zero.
    Frame();
    EXPECT_EQ(Engine::Input::GetAxis("Mouse X"), 0);
}

TEST_F(ScriptRun, TheLineAfterAScreenshotStartsInTheNextFrame) {
    // Otherwise the picture would already show the press that follows it.
    backend.renders = true;
    // The process id keeps test programs running at the same time out of each other's directories.
    auto dir = std::filesystem::temp_directory_path() / ("oh_script_next_" + std::to_string(::getpid()));
    Play("screenshot \"" + (dir / "a.png").string() + "\"\ntap 10 280\n", 3);
    EXPECT_EQ(journal, (std::vector<std::string>{"f2 press at 10,1000", "f3 release at 10,1000"}));
    std::filesystem::remove_all(dir);
}

TEST_F(ScriptRun, ScreenshotsAreWrittenAfterTheFrameOfTheirLine) {
    auto dir = std::filesystem::temp_directory_path() / ("oh_script_" + std::to_string(::getpid()));
    // Neither the base directory nor shots is created here, so loading the picture below depends
    // on the player making missing parent directories.
    std::string file = (dir / "shots" / "one.png").string();
    backend.renders = true;
    // One frame covers only the wait, so the file must not exist yet; the next frame runs the
    // screenshot line.
    Play("wait 0.1\nscreenshot \"" + file + "\"\n", 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    Frame();
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(pixels[0], 255);  // rows kept top to bottom
    stbi_image_free(pixels);
    std::filesystem::remove_all(dir);

    backend.renders = false;
    player = std::make_unique<ScriptedPlay>(ParseScript("\nscreenshot x.png\n", "play.txt"));
    // The steps of Frame are spelled out so that the try block holds AfterFrame alone, which
    // proves the failed capture is reported there and not earlier.
    player->BeforeFrame(rt, backend, 0.1f);
    rt.Tick(0.1f);
    try {
        player->AfterFrame(rt, backend);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("play.txt:2: screenshot x.png", 0), 0u) << e.what();
    }
}

// ---------------------------------------------------------------- references

struct ScriptTestSlot {
    Engine::Ref<GameObject> target;
    static void Describe(Engine::Fields<ScriptTestSlot>& f) { f("target", &ScriptTestSlot::target); }
};

// Has one field for each shape a reference path can meet: a direct reference, a list of
// references, a list of structs, and a plain number that refers to no object.
class ScriptTestPanel : public Engine::Component {
  public:
    Engine::Ref<GameObject> button;
    std::vector<Engine::Ref<Engine::Transform>> items;
    std::vector<ScriptTestSlot> slots;
    int count = 0;
    static void Describe(Engine::Fields<ScriptTestPanel>& f) {
        f("button", &ScriptTestPanel::button);
        f("items", &ScriptTestPanel::items);
        f("slots", &ScriptTestPanel::slots);
        f("count", &ScriptTestPanel::count);
    }
};
// Test-only types register with the test program itself.
[[maybe_unused]] const bool registeredScriptTestPanel =
    Engine::TypeRegistry::RegisterComponent<ScriptTestPanel>("ScriptTestPanel");

namespace {

// Builds a canvas whose component points at known objects. Panel fills the 720 by 1280 screen, so
// its centre is (360,640), and its children are placed relative to that.
class ScriptRefs : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        // Objects stay dormant until the component's fields are filled in, and are activated only
        // at the end of the setup.
        canvas = GameObject::CreateDormant("Canvas", *scene, nullptr, true);
        auto* panel = Rect("Panel", canvas, {0, 0});
        auto* p = static_cast<Engine::RectTransform*>(panel->transform());
        p->anchorMin = {0, 0};
        p->anchorMax = {1, 1};
        p->sizeDelta = {0, 0};
        button = Rect("Button", panel, {0, -340});  // centre at screen (360, 300)
        // The items share a name and differ only in x, ending up at 160, 360 and 560, so only a
        // field reference can tell them apart.
        for (float x : {-200.0f, 0.0f, 200.0f}) items.push_back(Rect("Item", panel, {x, 0}));  // clones
        world = GameObject::CreateDormant("Prop", *scene, nullptr, false);
        holder = canvas->AddComponent<ScriptTestPanel>();
        holder->button = button;
        // The null entry shifts the numbering: items[2] in a script is items[1] of the fixture,
        // and items[3] is items[2]. It also serves as the empty reference.
        holder->items = {items[0]->transform(), nullptr, items[1]->transform(), items[2]->transform()};
        holder->slots = {{world}, {items[1]}};
        rt.Activate(*canvas);
        rt.Activate(*world);
    }
    GameObject* Rect(const char* name, GameObject* parent, Vector2 position) {
        GameObject* o = GameObject::CreateDormant(name, *scene, parent, true);
        // The cast is unchecked, so it needs an object whose transform really is a RectTransform.
        static_cast<Engine::RectTransform*>(o->transform())->anchoredPosition = position;
        return o;
    }
    GameObject* canvas = nullptr;
    GameObject* button = nullptr;
    GameObject* world = nullptr;
    std::vector<GameObject*> items;
    ScriptTestPanel* holder = nullptr;
};

}  // namespace

TEST_F(ScriptRefs, ReferencesResolveToTheVeryObject) {
    struct Case {
        const char* reference;
        GameObject* expected;
        const char* problem;
    };
    // The table is built inside the test because the expected pointers exist only after SetUp has
    // run.
    const std::vector<Case> cases = {
        {"ScriptTestPanel.button", button, ""},
        {"ScriptTestPanel.items[3]", items[2], ""},  // all three are named "Item"
        {"ScriptTestPanel.items[2]", items[1], ""},
        {"ScriptTestPanel.slots[1].target", items[1], ""},
        {"Canvas/Panel/Button", button, ""},
        {"ScriptTestPanel.items[1]", nullptr, "ScriptTestPanel.items[1] is empty"},
        {"ScriptTestPanel.items[9]", nullptr, "ScriptTestPanel.items has no entry [9] (it has 4)"},
        {"ScriptTestPanel.slots[0].other", nullptr, "ScriptTestPanel.slots[0].other does not exist"},
        {"ScriptTestPanel.nothing", nullptr, "ScriptTestPanel has no field nothing"},
        {"ScriptTestPanel.count", nullptr, "ScriptTestPanel.count is not a reference to an object"},
        {"NoSuchType.field", nullptr, "no registered component type NoSuchType, and no object at path"},
        {"Canvas/Nope", nullptr, "no object at path \"Canvas/Nope\" in the loaded scenes"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(ResolveReference(c.reference, problem), c.expected) << c.reference;
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.reference << " -> " << problem;
    }
}

TEST_F(ScriptRefs, TapRefHitsTheCentreOfTheUiRectangle) {
    // items[3] is the rightmost item, at x 360 + 200 = 560. The drag names the button once by
    // field and once by path, so equal press and release points show that both forms find the same
    // object; 0.1 s is one frame between them.
    Play("tap-ref ScriptTestPanel.items[3]\ndrag-ref ScriptTestPanel.button Canvas/Panel/Button 0.1\n", 5);
    EXPECT_EQ(journal, (std::vector<std::string>{"f1 press at 560,640", "f2 release at 560,640",
                                                 "f3 press at 360,300", "f4 release at 360,300"}));
}

TEST_F(ScriptRefs, RegisteredProvidersPlaceObjectsOutsideTheUi) {
    std::string problem;
    EXPECT_FALSE(WindowPointOf(*world).has_value());
    // The provider answers for one object and returns nullopt for others, so the button is still
    // placed by its own rectangle. The lambda captures the fixture, so it must be removed before
    // the test ends; the checks in between use EXPECT, which carries on to the removal even after
    // a failure.
    auto token = Engine::EventSystem::AddScreenRectProvider([this](const GameObject& o) {
        return &o == world ? std::optional(Engine::Rect{100, 200, 50, 20}) : std::nullopt;
    });
    // The centre of the rectangle is (100 + 25, 200 + 10) in screen coordinates, and its y is then
    // flipped for the window.
    EXPECT_EQ(WindowPointOf(*world), std::optional(Vector2(125, 1280 - 210)));
    EXPECT_EQ(WindowPointOf(*button), std::optional(Vector2(360, 1280 - 300)));
    Engine::EventSystem::RemoveScreenRectProvider(token);
}

TEST_F(ScriptRefs, ObjectsInTheWorldAreAimedAtThroughTheMainCamera) {
    auto* camera = GameObject::Create("Main Camera", scene);
    camera->SetTag("MainCamera");
    camera->AddComponent<Engine::Camera>();
    auto* desk = GameObject::Create("Desk", scene);  // its mesh is on a child
    auto* top = GameObject::Create("Top", scene);
    top->SetParent(desk);
    top->AddComponent<Engine::MeshRenderer>();
    auto* behind = GameObject::Create("Behind", scene);
    behind->AddComponent<Engine::MeshRenderer>();
    behind->transform()->localPosition = {0, 0, 10};

    desk->transform()->localPosition = {0, 0, -10};
    // The camera keeps its default pose and looks along negative z, so an object at z -10 on its
    // axis appears in the middle of the screen. Desk has no renderer itself, so its point has to
    // come from its child.
    EXPECT_EQ(WindowPointOf(*desk), std::optional(Vector2(360, 640)));
    desk->transform()->localPosition = {2, 3, -10};  // right of and above the centre
    auto point = WindowPointOf(*desk);
    ASSERT_TRUE(point.has_value());
    EXPECT_GT(point->x, 360);
    // Window y grows downward, so a higher object has a smaller y.
    EXPECT_LT(point->y, 640);
    // Having a mesh is not enough: an object at z 10 lies behind the camera and gets no point.
    EXPECT_FALSE(WindowPointOf(*behind).has_value());
}

TEST_F(ScriptRefs, AReferenceThatFindsNothingFailsWhenItsLineRuns) {
    struct Case {
        const char* script;
        const char* expected;
    };
    // The cases differ in kind: a path that finds nothing, an object that is found but cannot be
    // placed on screen, and a drag whose second end is empty. The last one fails as the drag
    // starts, although the drag would last a full second.
    const Case cases[] = {
        {"wait 0.1\ntap-ref Canvas/Gone\n",
         "play.txt:2: \"Canvas/Gone\" resolves to nothing: no object at path"},
        {"wait 0.1\nhold-ref ScriptTestPanel.slots[0].target 1\n",
         "play.txt:2: \"ScriptTestPanel.slots[0].target\" is the object \"Prop\", which has no rectangle on "
         "screen"},
        {"wait 0.1\ndrag-ref Canvas/Panel/Button ScriptTestPanel.items[1] 1\n",
         "play.txt:2: \"ScriptTestPanel.items[1]\" resolves to nothing: ScriptTestPanel.items[1] is empty"},
    };
    for (const Case& c : cases) {
        player = std::make_unique<ScriptedPlay>(ParseScript(c.script, "play.txt"));
        EXPECT_NO_THROW(Frame()) << c.script;  // not before its line runs
        try {
            Frame();
            // ADD_FAILURE records the problem without leaving the test, so the remaining cases
            // still run.
            ADD_FAILURE() << "no error for " << c.script;
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
        }
    }
}
