// Scene-side rendering without a graphics context: cameras, materials, textures, meshes, and the
// content forms of materials and sprites.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Content.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/FrameFile.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "tests/ModuleSetup.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { Engine::RegisterRenderModule(); });

using namespace Engine;

namespace {

// Compares component by component with an absolute tolerance; a mismatch is recorded but the
// calling test continues.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Points the content roots at a temporary folder for as long as the object lives, then restores
// the previous roots and deletes the folder. The folder name depends only on the process id, so
// two of these alive at once would share a folder and the first one destroyed would delete it for
// both.
struct TempContent {
    std::filesystem::path dir;
    std::vector<std::string> saved;
    TempContent() {
        dir = std::filesystem::temp_directory_path() / ("oh_render_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Read before SetRoots replaces them; afterwards the old roots could no longer be
        // restored.
        saved = Content::Roots();
        Content::SetRoots({dir.string()});
    }
    ~TempContent() {
        // The roots go back first, so they never name a folder that has already been removed.
        Content::SetRoots(saved);
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& path, const std::string& text) {
        // Opening an ofstream does not create folders, so the parent of a path such as
        // mats/grid.json has to be made first.
        std::filesystem::create_directories((dir / path).parent_path());
        // Binary mode keeps the bytes as given. The stream is a temporary, closed at the end of
        // the statement, so the file is complete before a test loads it.
        std::ofstream(dir / path, std::ios::binary) << text;
    }
};

}  // namespace

// ------------------------------------------------------------------ materials

TEST(Material, RendererInstanceLeavesTheSharedMaterialAndOtherRenderersAlone) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto shared = std::make_shared<Material>("Bar");
    shared->SetFloat("_Level", 0.25f);
    auto* a = GameObject::Create("A", &s)->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("B", &s)->AddComponent<MeshRenderer>();
    a->SetMaterial(shared);
    b->SetMaterial(shared);

    // The first material() call gives this renderer its own copy of the shared material, and the
    // write lands in that copy.
    a->material()->SetFloat("_Level", 0.9f);

    EXPECT_FLOAT_EQ(a->activeMaterial()->GetFloat("_Level"), 0.9f);
    EXPECT_FLOAT_EQ(shared->GetFloat("_Level"), 0.25f);
    // Compares pointers, not values: b must hold the very same object, not an equal copy.
    EXPECT_EQ(b->activeMaterial(), shared) << "the other renderer still draws the shared material";
    EXPECT_EQ(a->sharedMaterial(), shared);
    EXPECT_EQ(a->material(), a->material()) << "one instance per renderer, kept across calls";
    EXPECT_EQ(a->material()->shader, "Bar");
}

TEST(Material, SetMaterialDropsTheInstanceSoTheNextWriteCopiesTheNewMaterial) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto opaque = std::make_shared<Material>("Lit");
    auto transparent = std::make_shared<Material>("Lit");
    transparent->transparent = true;
    auto* r = GameObject::Create("Cell", &s)->AddComponent<MeshRenderer>();
    r->SetMaterial(opaque);
    // This write already goes to an instance copied from the opaque material, which is why that
    // material still has its default colour at the end.
    r->material()->SetColor("_Color0", Color::FromHex("#93C47D"));
    // Taken by value, because SetMaterial below discards the instance that holds the colour.
    Color kept = r->material()->GetColor("_Color0");

    // Replacing the material does not carry over per-renderer values; a caller that wants to keep
    // one has to read it before and write it again after, as here.
    r->SetMaterial(transparent);
    EXPECT_FALSE(r->HasMaterialInstance());
    r->material()->SetColor("_Color0", kept);

    // The flag was never set on the instance, so it can only have come with the copy of the new
    // material.
    EXPECT_TRUE(r->activeMaterial()->transparent);
    EXPECT_EQ(r->activeMaterial()->GetColor("_Color0"), Color::FromHex("#93C47D"));
    EXPECT_EQ(transparent->GetColor("_Color0"), Color{}) << "the shared transparent material is untouched";
    EXPECT_EQ(opaque->GetColor("_Color0"), Color{});
}

TEST(Material, PropertiesOfEveryKindAndTheirDefaults) {
    Material m;
    // Reading a name that was never set gives the default of its kind rather than an error, so a
    // mistyped name goes unnoticed by these getters.
    EXPECT_EQ(m.GetColor("_Missing"), Color{});
    EXPECT_EQ(m.GetFloat("_Missing"), 0.0f);
    EXPECT_EQ(m.GetInt("_Missing"), 0);
    EXPECT_EQ(m.GetTexture("_Missing"), nullptr);
    m.SetInt("_Width", 5);
    m.SetInt("_Width", 7);
    m.SetFloat("_Level", 0.5f);
    EXPECT_EQ(m.GetInt("_Width"), 7);
    // One entry per name: the second write of _Width changes 5 to 7 in place instead of adding an
    // entry that could shadow or be shadowed.
    EXPECT_EQ(m.ints.items.size(), 1u) << "setting again replaces";
    EXPECT_TRUE(m.HasProperty("_Level"));
    // A clone shares no property storage with its source: setting 1 in the copy leaves 7 in the
    // original.
    auto copy = m.Clone();
    copy->SetInt("_Width", 1);
    EXPECT_EQ(m.GetInt("_Width"), 7);
}

TEST(Material, LoadsFromContentAndRejectsAnUnknownShaderNamingTheFile) {
    TempContent content;
    content.Write(
        "mats/grid.json",
        R"({ "type": "Material", "shader": "Grid", "colors": {"_Color0": "#FF7A59"}, "ints": {"_Width": 5} })");
    content.Write("mats/bad.json", R"({ "type": "Material", "shader": "Shiny" })");
    content.Write("mats/badvalue.json", R"({ "type": "Material", "floats": {"_Level": "high"} })");
    Runtime rt;
    // JSON assets are named without their extension, relative to a content root.
    auto grid = Content::Load<Material>("mats/grid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetColor("_Color0"), Color::FromHex("#FF7A59"));
    EXPECT_EQ(grid->GetInt("_Width"), 5);

    // A try block rather than EXPECT_THROW, because the text of the error is checked too. FAIL
    // returns from the test and throws nothing of this type, so the handler cannot swallow it.
    try {
        Content::LoadAsset("mats/bad");
        FAIL() << "an unknown shader must be refused";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("mats/bad"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Shiny"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Lit"), std::string::npos)
            << "lists what is expected: " << e.what();
    }
    try {
        Content::LoadAsset("mats/badvalue");
        FAIL() << "a float property given as a string must be refused";
    } catch (const ContentError& e) {
        // The message has to name the property as well as the kind of value it wanted, so the
        // author of the file can find the entry.
        EXPECT_NE(std::string(e.what()).find("_Level"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("number"), std::string::npos) << e.what();
    }
}

// ------------------------------------------------------------------ cameras

struct RayCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters and digits.
    const char* name;
    bool orthographic;
    // In pixels from the bottom-left corner: y 600 is the top edge of the screen.
    Vector2 screen;
    Vector3 origin;     // expected ray origin
    // Need not have unit length; the test normalizes it before comparing.
    Vector3 direction;  // expected ray direction
};

class CameraRays : public ::testing::TestWithParam<RayCase> {};

// Screen 800 x 600, camera at (0, 0, 10) looking down -Z, near plane 0.3, fov 60 / size 5.
TEST_P(CameraRays, ThroughScreenPoints) {
    const RayCase& c = GetParam();
    // The screen size is shared by the whole process and decides the aspect ratio, here 4:3, so it
    // is set before the ray is asked for.
    Screen::Set(800, 600, 96);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* o = GameObject::Create("Cam", &s);
    o->transform()->localPosition = {0, 0, 10};
    auto* cam = o->AddComponent<Camera>();
    cam->orthographic = c.orthographic;
    Ray ray = cam->ScreenPointToRay(c.screen);
    ExpectNear(ray.origin, c.origin);
    ExpectNear(ray.direction, glm::normalize(c.direction));
    // Without this the 800 x 600 size would stay in force for whichever test runs next.
    Screen::Set(720, 1280, 96);
}

// Half the vertical field of view. At the near plane, 0.3 in front of the camera, the view reaches
// 0.3 * 0.577 = 0.173 up and, times 4/3, 0.231 sideways.
const float kTan30 = std::tan(glm::radians(30.0f));
// Rays start on the near plane, hence z = 10 - 0.3 = 9.7 in each case. Perspective rays fan out
// towards the edges; orthographic ones stay parallel to -Z and move their origin instead, so the
// bottom-left corner starts at x = -5 * 4/3 = -6.67 and y = -5.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraRays,
    ::testing::Values(RayCase{"PerspectiveCentre", false, {400, 300}, {0, 0, 9.7f}, {0, 0, -1}},
                      RayCase{
                          "PerspectiveTopEdge", false, {400, 600}, {0, 0.3f * kTan30, 9.7f}, {0, kTan30, -1}},
                      RayCase{"PerspectiveLeftEdge",
                              false,
                              {0, 300},
                              {-0.3f * kTan30 * 4 / 3, 0, 9.7f},
                              {-kTan30 * 4 / 3, 0, -1}},
                      RayCase{"OrthographicCorner", true, {0, 0}, {-5.0f * 4 / 3, -5, 9.7f}, {0, 0, -1}},
                      RayCase{"OrthographicCentre", true, {400, 300}, {0, 0, 9.7f}, {0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Camera, WorldAndScreenPointsRoundTripForATurnedCamera) {
    Screen::Set(720, 1280, 96);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    // The second round adds another camera to the same scene, which is harmless because the
    // conversions are called on the camera itself and not through Camera::main().
    for (bool ortho : {false, true}) {
        auto* o = GameObject::Create("Cam", &s);
        o->transform()->localPosition = {1, 3, 6};
        o->transform()->localRotation = EulerDegrees({-25, 15, 0});
        auto* cam = o->AddComponent<Camera>();
        cam->orthographic = ortho;
        for (Vector3 world : {Vector3(0, 0, 0), Vector3(0.5f, 1, -2), Vector3(-1, 0.2f, 1)}) {
            // The z of the result is the depth of the point. A screen position alone stands for a
            // whole line of world points, so ScreenToWorldPoint needs that z to return the right
            // one.
            Vector3 screen = cam->WorldToScreenPoint(world);
            EXPECT_GT(screen.z, 0) << "in front of the camera";
            ExpectNear(cam->ScreenToWorldPoint(screen), world);
            // The ray through the point's screen position passes through the point.
            Ray ray = cam->ScreenPointToRay({screen.x, screen.y});
            // The dot product is the distance along the ray to the spot closest to the point,
            // given a direction of unit length. If the ray passes through the point, that spot is
            // the point itself.
            Vector3 toPoint = world - ray.origin;
            ExpectNear(ray.GetPoint(glm::dot(toPoint, ray.direction)), world);
        }
    }
}

TEST(Camera, MainPrefersTheTaggedCameraAndSkipsInactiveOnes) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    // With no camera in the scene the result is null, so callers have to check it.
    EXPECT_EQ(Camera::main(), nullptr);
    auto* first = GameObject::Create("First", &s)->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), first);
    auto* taggedObj = GameObject::Create("Tagged", &s);
    taggedObj->SetTag("MainCamera");
    auto* tagged = taggedObj->AddComponent<Camera>();
    // The tagged camera wins although the untagged one was created earlier and is still active.
    EXPECT_EQ(Camera::main(), tagged);
    // Switching off the object is enough; the camera component itself is not touched.
    taggedObj->SetActive(false);
    EXPECT_EQ(Camera::main(), first);
}

// ------------------------------------------------------------------ textures and meshes

TEST(Texture2D, PixelsAreStoredBottomRowFirstAndClamped) {
    Texture2D t(4, 2);
    t.SetPixel(1, 0, Color{1, 0, 0, 1});
    t.SetPixel(9, 9, Color{0, 1, 0, 1});  // outside: ignored
    t.SetPixel32(3, 1, {10, 20, 30, 40});
    EXPECT_EQ(t.GetPixel32(1, 0), (Color32{255, 0, 0, 255}));
    // Pixel (x, y) is at index y * width + x, so (1, 0) is element 1. Were the top row first, it
    // would be element 5.
    EXPECT_EQ(t.GetPixels32()[1], (Color32{255, 0, 0, 255})) << "row 0 is the first in memory";
    // Reads and writes differ outside the texture: (10, 10) reads the corner (3, 1), while the
    // write to (9, 9) above was dropped.
    EXPECT_EQ(t.GetPixel32(10, 10), (Color32{10, 20, 30, 40})) << "reads clamp to the edge";
    // The array must cover the whole texture: 3 colours are given where 4 * 2 = 8 are needed.
    EXPECT_THROW(t.SetPixels(std::vector<Color>(3)), ArgumentError);
    unsigned v = t.version();
    t.Apply();
    // Only a change is promised, not by how much the number moves.
    EXPECT_NE(t.version(), v);
}

TEST(Texture2D, AnAlpha8TextureReadsAsWhiteWithItsCoverage) {
    Texture2D t(3, 2, TextureFormat::Alpha8);
    // A new coverage texture starts out fully transparent, with white as the colour of each pixel.
    EXPECT_EQ(t.GetPixel32(1, 1), (Color32{255, 255, 255, 0}));
    t.SetPixel32(1, 1, {10, 20, 30, 200});
    EXPECT_EQ(t.GetPixel32(1, 1), (Color32{255, 255, 255, 200})) << "only the alpha is kept";
    // One byte per pixel, bottom row first: row 1 * width 3 + column 1 = 4.
    EXPECT_EQ(t.GetAlpha8()[1 * 3 + 1], 200);
    // Code that walks GetPixels32 therefore finds nothing in such a texture and has to use
    // GetAlpha8 or GetPixel32.
    EXPECT_TRUE(t.GetPixels32().empty()) << "no RGBA copy beside the coverage";
    t.SetAlpha8({1, 2, 3, 4, 5, 6});
    // Pixel (2, 1) is index 1 * 3 + 2 = 5, the last of the six bytes.
    EXPECT_EQ(t.GetPixel32(2, 1).a, 6);
    EXPECT_THROW(t.SetAlpha8({1, 2, 3}), ArgumentError);
    Texture2D rgba(2, 2);
    // Four bytes would be the right number for 2 x 2, so the format alone is the reason for the
    // refusal.
    EXPECT_THROW(rgba.SetAlpha8({1, 2, 3, 4}), ArgumentError) << "an RGBA texture has no coverage bytes";
}

TEST(Texture2D, AGpuOnlyTextureDropsItsPixelsAfterUploadAndRestoresThemWhenNeeded) {
    for (TextureFormat format : {TextureFormat::Alpha8, TextureFormat::RGBA32}) {
        // The same steps run for both layouts; alpha is the last byte of a pixel in either one.
        const int bytesPerPixel = format == TextureFormat::Alpha8 ? 1 : 4;
        Texture2D t(2, 2, format);
        t.SetPixel32(1, 0, {255, 255, 255, 77});
        int restores = 0;
        // The callback returns the whole image as raw bytes in the texture's own format, bottom
        // row first. It counts its calls, which shows exactly when the pixels are made again. It
        // refers to locals of this loop, so it must not run after the round ends.
        t.KeepOnGpuOnly([&] {
            ++restores;
            std::vector<std::uint8_t> bytes(std::size_t(4 * bytesPerPixel), 0);
            // Pixel 1's last byte: index 1 for Alpha8 (1 + 1 - 1) and 7 for RGBA32 (4 + 4 - 1).
            bytes[std::size_t(1 * bytesPerPixel + bytesPerPixel - 1)] = 77;  // pixel (1, 0), its alpha
            return bytes;
        });
        // The copy is still there before the first upload, so this call does not run the callback,
        // as the zero count below confirms.
        const std::uint8_t* first = t.PixelData();
        EXPECT_EQ(first[bytesPerPixel + bytesPerPixel - 1], 77);
        // Stands in for the graphics device, which reports that it has taken the pixels; from here
        // the copy may go.
        t.Uploaded();
        EXPECT_FALSE(t.hasCpuCopy()) << "the device has the pixels; the CPU copy goes";
        EXPECT_EQ(restores, 0);
        // Asking for the data is itself what triggers the restore, so the pointer taken before
        // Uploaded must not be used again.
        EXPECT_EQ(t.PixelData()[bytesPerPixel + bytesPerPixel - 1], 77) << "a second device gets them back";
        EXPECT_EQ(restores, 1);
        // Drops the copy a second time, so that the next read cannot be answered from memory.
        t.Uploaded();
        EXPECT_EQ(t.GetPixel32(1, 0).a, 77) << "a pixel read restores them too";
        EXPECT_EQ(restores, 2);
        // The copy is present again after the read above, so this write changes one pixel of it
        // and leaves 77 next to it alone.
        t.SetPixel32(0, 0, {255, 255, 255, 9});
        EXPECT_EQ(t.GetPixel32(0, 0).a, 9);
        EXPECT_EQ(t.GetPixel32(1, 0).a, 77) << "a write keeps the restored pixels around it";
    }
    Texture2D plain(2, 2);
    // KeepOnGpuOnly was not called here, so there is no source to make the pixels again from and
    // the upload must not drop them.
    plain.Uploaded();
    EXPECT_TRUE(plain.hasCpuCopy()) << "an ordinary texture keeps its pixels for reads and writes";
}

TEST(Texture2D, PngRoundTripKeepsTheImageUpright) {
    TempContent content;
    Texture2D t(3, 2);
    // Two marks in opposite corners tell a flip from a mirror image: either would move both of
    // them to pixels that were never set.
    t.SetPixel32(0, 1, {255, 0, 0, 255});  // top-left
    t.SetPixel32(2, 0, {0, 0, 255, 128});  // bottom-right
    std::string file = (content.dir / "art/t.png").string();
    std::filesystem::create_directories(content.dir / "art");
    ASSERT_TRUE(t.SavePng(file));
    Runtime rt;
    // Images are asked for with their extension, unlike the JSON assets.
    auto loaded = Content::Load<Texture2D>("art/t.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width(), 3);
    EXPECT_EQ(loaded->GetPixel32(0, 1), (Color32{255, 0, 0, 255}));
    // Blue stays 255 beside alpha 128, so colours are stored as they are; multiplied by alpha,
    // blue would come back as about 128.
    EXPECT_EQ(loaded->GetPixel32(2, 0), (Color32{0, 0, 255, 128}));
}

// Content art keeps its pixels on the GPU only: once uploaded the copy goes, and a pixel read
// decodes the file again; a pixel written keeps the copy from then on.
TEST(Texture2D, AContentPngDropsItsPixelsOnceUploadedAndReadsThemAgainFromItsFile) {
    TempContent content;
    Texture2D t(3, 2);
    t.SetPixel32(0, 1, {255, 0, 0, 255});
    t.SetPixel32(2, 0, {0, 0, 255, 128});
    std::filesystem::create_directories(content.dir / "art");
    ASSERT_TRUE(t.SavePng((content.dir / "art/t.png").string()));
    Runtime rt;
    auto loaded = Content::Load<Texture2D>("art/t.png");
    ASSERT_TRUE(loaded);
    // A copy, not a reference: the texture drops its own array in the next step and the comparison
    // needs the old values.
    const std::vector<Color32> pixels = loaded->GetPixels32();
    loaded->Uploaded();  // as the device does
    EXPECT_FALSE(loaded->hasCpuCopy());
    EXPECT_EQ(loaded->GetPixels32(), pixels) << "read again from the file";
    EXPECT_EQ(loaded->GetPixel32(2, 0), (Color32{0, 0, 255, 128}));
    // Drops the copy again, so the write that follows has to decode the file before it can change
    // a single pixel.
    loaded->Uploaded();
    loaded->SetPixel32(1, 1, {1, 2, 3, 4});
    // This upload must not drop anything: the file still has the old pixels, and decoding it again
    // would lose the write.
    loaded->Uploaded();
    EXPECT_TRUE(loaded->hasCpuCopy()) << "a written texture is its own";
    EXPECT_EQ(loaded->GetPixel32(1, 1), (Color32{1, 2, 3, 4}));
    // This pixel was not written after loading, so its red shows that the write started from the
    // decoded file and not from a blank image.
    EXPECT_EQ(loaded->GetPixel32(0, 1), (Color32{255, 0, 0, 255}));

    EXPECT_THROW(Texture2D::FromPixels32(2, 2, std::vector<Color32>(3)), ArgumentError);
    // One row of two pixels, so the second element is (1, 0).
    EXPECT_EQ(Texture2D::FromPixels32(2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}})->GetPixel32(1, 0),
              (Color32{5, 6, 7, 8}));
}

// A frame written as a PNG reads back pixel for pixel, also one whose compressed rows fill many
// chunks of the file; an image whose size does not match its bytes is refused.
TEST(SavePng, AFrameReadsBackPixelForPixel) {
    TempContent content;
    // The larger frame has 300 * 200 * 4 = 240000 bytes, the smaller one only 24.
    for (auto [w, h] : {std::pair{3, 2}, std::pair{300, 200}}) {
        Image frame;
        frame.width = w;
        frame.height = h;
        frame.rgba.resize(std::size_t(w) * h * 4);
        std::uint32_t noise = 12345;  // hard to compress: many chunks
        // A linear congruential generator whose unsigned arithmetic wraps, which is well defined.
        // The top eight bits are used because the low bits of such a generator repeat after short
        // periods. The start value is fixed, so each run writes the same image.
        for (auto& b : frame.rgba) b = std::uint8_t((noise = noise * 1664525u + 1013904223u) >> 24);
        const std::string file = (content.dir / "frame.png").string();
        ASSERT_TRUE(SavePng(frame, file));
        auto back = Texture2D::LoadFromFile(file);
        ASSERT_EQ(back->width(), w);
        ASSERT_EQ(back->height(), h);
        // The ASSERT stops at the first differing pixel; otherwise a broken writer could report up
        // to 60000 failures.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = frame.rgba.data() + (std::size_t(y) * w + x) * 4;
                // Image rows run from the top and texture rows from the bottom, so for h = 2 image
                // row 0 is compared with texture row 1.
                ASSERT_EQ(back->GetPixel32(x, h - 1 - y), (Color32{p[0], p[1], p[2], p[3]})) << x << "," << y;
            }
    }
    Image bad;
    bad.width = 4;
    bad.height = 4;
    // A 4 x 4 image needs 4 * 4 * 4 = 64 bytes; writing by the stated size would read past these
    // 10.
    bad.rgba.resize(10);
    EXPECT_FALSE(SavePng(bad, (content.dir / "bad.png").string()));
    EXPECT_FALSE(SavePng(Image{}, (content.dir / "empty.png").string()));
}

TEST(Texture2D, ABrokenPngIsAContentErrorNamingTheFile) {
    TempContent content;
    // The file exists, so what fails is the decoding and not the lookup.
    content.Write("art/broken.png", "not a png");
    content.Write("art/sprite.json", R"({ "type": "Sprite", "texture": {"asset": "art/broken.png"} })");
    content.Write("art/nosprite.json", R"({ "type": "Sprite", "rect": [0, 0, 4, 4] })");
    Runtime rt;
    try {
        Content::LoadAsset("art/sprite");
        FAIL();
    } catch (const ContentError& e) {
        // The asset asked for is the sprite, but the message has to name the picture it refers to,
        // since that is the file to mend.
        EXPECT_NE(std::string(e.what()).find("broken.png"), std::string::npos) << e.what();
    }
    try {
        Content::LoadAsset("art/nosprite");
        FAIL();
    } catch (const ContentError& e) {
        // Here the sprite has a rect but nothing to cut it from, and the message must name the
        // absent field.
        EXPECT_NE(std::string(e.what()).find("texture"), std::string::npos) << e.what();
    }
}

TEST(Sprite, RectOutsideItsTextureIsRefused) {
    TempContent content;
    Texture2D t(8, 8);
    std::filesystem::create_directories(content.dir / "art");
    ASSERT_TRUE(t.SavePng((content.dir / "art/t.png").string()));
    // Starts at 4 and is 8 wide, so it would end at 12 in a texture of 8.
    content.Write("art/s.json",
                  R"({ "type": "Sprite", "texture": {"asset": "art/t.png"}, "rect": [4, 4, 8, 8] })");
    // Ends at 4 + 4 = 8, exactly on the edge, which is still inside.
    content.Write("art/ok.json",
                  R"({ "type": "Sprite", "texture": {"asset": "art/t.png"}, "rect": [4, 0, 4, 8] })");
    Runtime rt;
    EXPECT_THROW(Content::LoadAsset("art/s"), ContentError);
    auto ok = Content::Load<Sprite>("art/ok");
    ASSERT_TRUE(ok);
    Rect uv = ok->UvRect();
    // UVs are fractions of the texture: x is 4 / 8 and the width 4 / 8.
    EXPECT_FLOAT_EQ(uv.x, 0.5f);
    EXPECT_FLOAT_EQ(uv.width, 0.5f);
}

TEST(Mesh, PrimitivesAreClosedFlatShadedAndFaceOutwards) {
    // Only the solids that enclose the origin are in this loop, as the outward check below depends
    // on it; quad and plane are flat and are checked by their normals alone.
    for (PrimitiveType type : {PrimitiveType::Cube, PrimitiveType::Cylinder, PrimitiveType::Sphere}) {
        auto m = Mesh::Primitive(type);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->triangles.size() % 3, 0u);
        for (std::size_t i = 0; i < m->triangles.size(); i += 3) {
            Vector3 a = m->vertices[m->triangles[i]], b = m->vertices[m->triangles[i + 1]],
                    c = m->vertices[m->triangles[i + 2]];
            Vector3 n = m->normals[m->triangles[i]];
            // One normal per face, matching the counter-clockwise winding, pointing away from the centre.
            EXPECT_EQ(n, m->normals[m->triangles[i + 1]]);
            // The cross product of two edges points to the side from which the corners run
            // counter-clockwise: (0,0,0), (1,0,0), (0,1,0) give +Z. Strictly greater, so a
            // triangle without area fails as well.
            EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n), 0);
            // The middle of the face serves as the direction from the centre, so a normal that
            // points inwards gives a negative product.
            EXPECT_GT(glm::dot((a + b + c) / 3.0f, n), 0);
        }
    }
    auto quad = Mesh::Primitive(PrimitiveType::Quad);
    EXPECT_EQ(quad->normals[0], Vector3(0, 0, 1)) << "a quad faces a camera on +Z looking down -Z";
    EXPECT_EQ(Mesh::Primitive(PrimitiveType::Plane)->normals[0], Vector3(0, 1, 0));
    // No primitive means no mesh, and a caller has to expect the null pointer.
    EXPECT_EQ(Mesh::Primitive(PrimitiveType::None), nullptr);
}

// ------------------------------------------------------------------ 2-D draw lists

namespace {

// Which quads (by the order they were added) each command draws, and with which texture.
std::vector<std::pair<const Texture2D*, std::vector<int>>> Drawn(const DrawList2D& list) {
    // Turns a draw list back into quad numbers so tests can compare the order. It relies on each
    // quad having four vertices and six indices: stepping by six visits each quad once, and its
    // first index divided by four is its number, so a quad on vertices 8 to 11 is number 2.
    std::vector<std::pair<const Texture2D*, std::vector<int>>> out;
    for (const DrawCommand2D& cmd : list.commands()) {
        out.push_back({cmd.texture, {}});
        for (std::uint32_t i = cmd.firstIndex; i < cmd.firstIndex + cmd.indexCount; i += 6)
            out.back().second.push_back(int(list.indices()[i] / 4));
    }
    return out;
}

}  // namespace

TEST(DrawList2D, QuadsOfATextureShareACommandUnlessAnOverlapOrdersThem) {
    // Only the addresses matter, as the list tells textures apart by pointer; their pixels are
    // never looked at.
    Texture2D a(1, 1), b(1, 1);
    const Rect left{0, 0, 10, 10}, right{100, 0, 10, 10}, farRight{200, 0, 10, 10};
    struct Quad {
        Rect rect;
        const Texture2D* texture;
    };
    struct Case {
        const char* name;
        std::vector<Quad> quads;
        std::vector<std::pair<const Texture2D*, std::vector<int>>> drawn;
    };
    // A quad that joins an earlier command is drawn before the commands in between, so it may join
    // only if it meets none of their quads. In the second case x 105 to 115 meets the B quad at
    // 100 to 110, which forces a third command. In the touching case the new quad starts at 110,
    // exactly where B ends, and that blocks it too.
    const Case cases[] = {
        {"apart: the later A joins the first",
         {{left, &a}, {right, &b}, {farRight, &a}},
         {{&a, {0, 2}}, {&b, {1}}}},
        {"B under the later A keeps them apart",
         {{left, &a}, {right, &b}, {{105, 5, 10, 10}, &a}},
         {{&a, {0}}, {&b, {1}}, {&a, {2}}}},
        {"touching counts as overlapping",
         {{left, &a}, {right, &b}, {{110, 0, 10, 10}, &a}},
         {{&a, {0}}, {&b, {1}}, {&a, {2}}}},
        {"an overlap with its own texture is no obstacle",
         {{left, &a}, {right, &b}, {{5, 5, 10, 10}, &a}},
         {{&a, {0, 2}}, {&b, {1}}}},
        {"plain colour is a texture of its own",
         {{left, nullptr}, {right, &a}, {farRight, nullptr}},
         {{nullptr, {0, 2}}, {&a, {1}}}},
        {"the earliest reachable command",
         {{left, &a}, {right, &b}, {farRight, &a}, {{300, 0, 10, 10}, &b}, {{400, 0, 10, 10}, &a}},
         {{&a, {0, 2, 4}}, {&b, {1, 3}}}},
    };
    for (const Case& c : cases) {
        DrawList2D list;
        for (const Quad& q : c.quads) list.AddRect(q.rect, {0, 0, 1, 1}, Color{1, 1, 1, 0.5f}, q.texture);
        EXPECT_EQ(Drawn(list), c.drawn) << c.name;
        // Sharing a command saves draws, not vertices: each quad still brings its own four.
        EXPECT_EQ(list.vertices().size(), 4 * c.quads.size()) << c.name;
        // Vertex 4 is the first corner of the second quad. Only the indices are regrouped, which
        // is what lets Drawn recover the numbers.
        EXPECT_EQ(list.vertices()[4].position, Vector2(c.quads[1].rect.x, c.quads[1].rect.y))
            << c.name << ": the vertices stay in the order added";
    }
    DrawList2D list;
    list.AddRect(left, {0, 0, 1, 1}, Color{}, &a);
    // Comparisons with NaN are false, so a plain overlap test could take this quad for one that
    // meets nothing and let others pass it.
    const Vector2 nowhere[4] = {Vector2(NAN), Vector2(NAN), Vector2(NAN), Vector2(NAN)}, uvs[4] = {};
    list.AddQuad(nowhere, uvs, Color{}, &b);
    // Past an ordinary quad this far away it would join the first command, giving two in all; the
    // third command shows that the NaN quad blocks it.
    list.AddRect(farRight, {0, 0, 1, 1}, Color{}, &a);
    EXPECT_EQ(Drawn(list).size(), 3u) << "a quad that is not a number keeps its place";
    // Clearing must empty all three arrays together, since commands point into the indices and
    // those into the vertices; the next test reuses one list this way.
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.commands().empty() && list.indices().empty() && list.vertices().empty());
}

// Whatever the quads, each is drawn once, and any two whose boxes meet are drawn in the order added.
TEST(DrawList2D, OverlappingQuadsAreDrawnInTheOrderAdded) {
    Texture2D textures[4] = {Texture2D(1, 1), Texture2D(1, 1), Texture2D(1, 1), Texture2D(1, 1)};
    // The fixed seed gives the same numbers on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    // Boxes up to 60 wide in a field of 300 make overlaps frequent, while leaving enough free
    // space for some quads to share commands.
    std::uniform_real_distribution<float> coordinate(0, 300), size(1, 60);
    DrawList2D list;
    for (int round = 0; round < 20; ++round) {
        list.Clear();
        // This and the texture list run in parallel, indexed by quad number, and record what went
        // into the draw list.
        std::vector<Rect> rects;
        std::vector<const Texture2D*> texture;
        for (int i = 0; i < 80; ++i) {
            // Now and then a label's worth of small quads in a row, all of one texture.
            const int row = i % 9 == 0 ? 40 : 1;
            // Values in braces are evaluated from left to right, so the order of the random draws
            // is fixed.
            const Rect first{coordinate(random), coordinate(random), size(random), size(random)};
            // Every fifth quad or row has no texture, so plain colour competes with the four
            // textures for commands.
            const Texture2D* tex = i % 5 == 4 ? nullptr : &textures[random() % 4];
            for (int k = 0; k < row; ++k) {
                // Six wide at a spacing of seven leaves a gap of one, so the quads of a row do not
                // touch each other.
                rects.push_back(row == 1 ? first : Rect{first.x + 7.0f * float(k), first.y, 6, 9});
                texture.push_back(tex);
                list.AddRect(rects.back(), {0, 0, 1, 1}, Color{}, tex);
            }
        }
        // For each quad its place in the drawing order, with -1 for one not seen yet.
        std::vector<int> position(rects.size(), -1);
        int next = 0;
        for (const auto& [tex, quads] : Drawn(list))
            for (int q : quads) {
                ASSERT_EQ(position[std::size_t(q)], -1) << "quad " << q << " drawn twice";
                // Merging must not move a quad into a command that draws with another texture.
                EXPECT_EQ(tex, texture[std::size_t(q)]);
                position[std::size_t(q)] = next++;
            }
        // Repeats were ruled out above, so an equal count means that none is left out. A round has
        // 9 rows of 40 and 71 single quads, 431 together.
        ASSERT_EQ(next, int(rects.size())) << "every quad is drawn";
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const Rect &p = rects[i], &q = rects[j];
                // The comparisons include equality, so boxes that only share an edge count as
                // meeting, the same rule as in the table of cases above.
                bool meet = p.x <= q.x + q.width && q.x <= p.x + p.width && p.y <= q.y + q.height &&
                            q.y <= p.y + p.height;
                if (meet) {
                    // Pairs that do not meet are left unchecked: they may be drawn in either order
                    // without changing the picture.
                    EXPECT_LT(position[i], position[j]) << "quads " << i << " and " << j;
                }
            }
        // A list that gave each quad its own command would pass the order checks too; this one
        // makes sure that some sharing happens.
        EXPECT_LT(list.commands().size(), rects.size()) << "some quads share a command";
    }
}
