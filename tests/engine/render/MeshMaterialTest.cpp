/*
 * Checks the CPU side of the render assets, with no engine or window started: built-in meshes,
 * shader lookup, materials and filled textures. Expected values sit in small tables that the tests
 * loop over, and each row names itself in the failure text. Mesh and material JSON follow one
 * pattern, where a good text is read back field by field and then a list of broken texts must each
 * give an empty result and an error message. Materials build on shaders, since the shader found by
 * name decides which properties a material has, its queue and which colour the tint shortcut sets.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "tests/support/LogRule.h"

using namespace engine;

namespace {

// The corners of the box a primitive must fill in its own space, before any transform.
struct PrimitiveCase {
    PrimitiveType type;
    glm::vec3 min, max;
};

// Cube and sphere are 1 unit across, while capsule and cylinder stand 2 units tall. Plane is flat
// in y and 10 by 10 units, and quad is flat in z, so on that axis min and max are both 0.
const PrimitiveCase kPrimitives[] = {
    {PrimitiveType::Cube, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveType::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveType::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
    {PrimitiveType::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
    {PrimitiveType::Plane, {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},
    {PrimitiveType::Quad, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
};

}  // namespace

// Every primitive has its documented size, unit normals, indices inside the vertex list, and
// triangles wound the same way (counter-clockwise seen from the side their normals point to), which
// is what back-face culling and outlines rely on.
TEST(MeshTest, PrimitivesHaveSizeNormalsAndConsistentWinding) {
    for (const auto& c : kPrimitives) {
        const Mesh& m = Mesh::Primitive(c.type);
        SCOPED_TRACE(m.name);
        Bounds b = m.bounds();
        // Compares axis by axis: 0 is x, 1 is y, 2 is z.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b.min()[i], c.min[i], 1e-4f);
            EXPECT_NEAR(b.max()[i], c.max[i], 1e-4f);
        }
        // Normals and uv run parallel to the vertices. The loop below indexes the normals with
        // vertex indices, so a mismatch has to end the test here.
        ASSERT_EQ(m.normals.size(), m.vertices.size());
        ASSERT_EQ(m.uv.size(), m.vertices.size());
        ASSERT_EQ(m.triangles.size() % 3, 0u);
        for (const auto& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        int wrong = 0;
        for (size_t t = 0; t < m.triangles.size(); t += 3) {
            // Asserted before the lookups below, because an index past the end would read outside
            // the vertex vector.
            ASSERT_LT(m.triangles[t], m.vertices.size());
            ASSERT_LT(m.triangles[t + 1], m.vertices.size());
            ASSERT_LT(m.triangles[t + 2], m.vertices.size());
            glm::vec3 a = m.vertices[m.triangles[t]], bb = m.vertices[m.triangles[t + 1]],
                      cc = m.vertices[m.triangles[t + 2]];
            // The cross product points to the side from which a, bb, cc run counter-clockwise, and
            // its length is twice the triangle's area. For (0,0,0), (1,0,0), (0,1,0) it is
            // (0,0,1).
            glm::vec3 face = glm::cross(bb - a, cc - a);
            if (glm::length(face) < 1e-8f) continue;  // pole triangles of round bodies
            // The sum is not normalised, as only the sign of the dot product counts. Using all
            // three corners gives an average direction on curved surfaces.
            glm::vec3 n =
                m.normals[m.triangles[t]] + m.normals[m.triangles[t + 1]] + m.normals[m.triangles[t + 2]];
            // Counted instead of checked one by one, so a mesh that is inside out gives one
            // failure with a total.
            if (glm::dot(face, n) <= 0.0f) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
    // "Box" is accepted as another name for the cube, and an unknown name gives an empty optional,
    // not a default shape.
    EXPECT_EQ(Mesh::PrimitiveFromName("Box"), PrimitiveType::Cube);
    EXPECT_FALSE(Mesh::PrimitiveFromName("Teapot").has_value());
}

// Nine numbers make three vertices. The good text has no normals, yet the mesh must come back with
// one per vertex.
TEST(MeshTest, MeshAssetsAreReadAndBadOnesRefused) {
    auto ok = Mesh::FromJson(R"({"name":"tri","vertices":[0,0,0, 1,0,0, 0,1,0],"triangles":[0,1,2]})");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->name, "tri");
    EXPECT_EQ(ok->vertices.size(), 3u);
    EXPECT_EQ(ok->normals.size(), 3u);

    // The rows without a note have one normal for three vertices, a string among the coordinates,
    // and no vertices at all.
    const char* bad[] = {
        "not json",
        R"({"vertices":[0,0,0,1,0,0,0,1,0],"triangles":[0,1,3]})",   // index past the vertices
        R"({"vertices":[0,0,0,1,0,0,0,1],"triangles":[0,1,2]})",     // not whole points
        R"({"vertices":[0,0,0,1,0,0,0,1,0],"triangles":[0,1]})",     // not whole triangles
        R"({"vertices":[0,0,0,1,0,0,0,1,0],"triangles":[0,-1,2]})",  // negative index
        R"({"vertices":[0,0,0,1,0,0,0,1,0],"normals":[0,1,0],"triangles":[0,1,2]})",
        R"({"vertices":["a",0,0],"triangles":[0,0,0]})",
        R"({"triangles":[0,1,2]})",
    };
    for (const char* text : bad) {
        // Declared inside the loop, so a message left by an earlier row cannot satisfy the check
        // for this one.
        std::string error;
        EXPECT_FALSE(Mesh::FromJson(text, &error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(MaterialTest, ShadersFoundByNameAndUnknownNamesFallBackWithOneLogLine) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn, "not found, using \"Diffuse\"");
    // The name is compared too, because a fallback shader would also be non-null.
    for (const char* name : {"Diffuse", "Transparent/Diffuse ZWrite", "Outlined/Diffuse"}) {
        const Shader* s = Shader::Find(name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, name);
    }
    EXPECT_TRUE(Shader::Find("Outlined/Diffuse")->outline);
    EXPECT_EQ(Shader::Find("Transparent/Diffuse ZWrite")->blend, BlendMode::AlphaBlend);
    EXPECT_TRUE(Shader::Find("Transparent/Diffuse ZWrite")->zWrite);
    EXPECT_FALSE(Shader::Find("Transparent/Diffuse")->zWrite);

    // Capturing starts before the first lookup, which is the one that logs. The second lookup of
    // the same name must add nothing.
    Log::Capture capture;
    const Shader* s = Shader::Find("Custom/DoesNotExist");
    EXPECT_EQ(s, Shader::Default());
    Shader::Find("Custom/DoesNotExist");
    int lines = 0;
    // The comparison adds 1 for a line that mentions the name and 0 otherwise, so unrelated lines
    // do not disturb the count.
    for (const auto& l : capture.lines()) lines += l.text.find("Custom/DoesNotExist") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // The exact lookup reports a missing name with null, where Find hands out the default shader.
    EXPECT_EQ(Shader::FindExact("Custom/DoesNotExist"), nullptr);
}

// Reading a property that was never set gives a default: white for the tint, black for the outline
// colour, zero for floats and vectors.
TEST(MaterialTest, PropertiesAndTintShortcutFollowTheShader) {
    Material m(Shader::Find("Diffuse"));
    EXPECT_EQ(m.GetColor("_Color"), Color::white());
    EXPECT_EQ(m.GetColor("_OutlineColor"), Color::black());
    EXPECT_EQ(m.GetFloat("_Outline"), 0.0f);
    m.SetColor("_Color", {1, 0, 0, 1});
    m.SetFloat("_Outline", 0.02f);
    EXPECT_EQ(m.color(), Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(m.GetFloat("_Outline"), 0.02f);
    EXPECT_TRUE(m.HasProperty("_Outline"));  // set on the material
    EXPECT_FALSE(m.HasProperty("_Length"));
    EXPECT_EQ(m.GetColor("_AddColor"), Color::clear());  // no flash unless one is set
    m.SetVector("_Arg", {1, 2, 3, 4});
    EXPECT_EQ(m.GetVector("_Arg"), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(m.GetVector("_Other"), glm::vec4(0.0f));

    // Declared properties count before anything is set, so code that fades "only the properties a
    // material has" finds the tint of each kind of shader.
    struct Declared {
        const char* shader;
        const char* prop;
        bool has;
    };
    const Declared declared[] = {
        {"Diffuse", "_Color", true},
        {"Diffuse", "_TintColor", false},
        {"Diffuse", "_AddColor", true},
        {"Outlined/Diffuse", "_OutlineColor", true},
        {"Outlined/Diffuse", "_Color", true},
        {"Particles/Additive", "_TintColor", true},
        {"Particles/Additive", "_Color", false},
        {"Projector/Multiply", "_Arg", true},
        {"Sprites/Default", "_Color", true},
        {"Sprites/Default", "_OutlineColor", false},
    };
    for (const auto& d : declared) {
        // A new material for each row, so the answer comes from the shader's declarations and not
        // from a value set earlier.
        Material fresh(Shader::Find(d.shader));
        EXPECT_EQ(fresh.HasProperty(d.prop), d.has) << d.shader << " " << d.prop;
    }

    // This shader declares "_TintColor" and not "_Color", so SetColor without a name must write
    // the former. The queue is 3000 until the material sets its own.
    Material particles(Shader::Find("Particles/Additive"));
    particles.SetColor(Color{0, 1, 0, 0.5f});
    EXPECT_EQ(particles.GetColor("_TintColor"), Color(0, 1, 0, 0.5f));
    EXPECT_EQ(particles.renderQueue(), 3000);
    particles.SetRenderQueue(3100);
    EXPECT_EQ(particles.renderQueue(), 3100);
}

TEST(MaterialTest, MaterialAssetsReadAndBadOnesRefused) {
    int lookups = 0;
    auto tex = std::make_shared<Texture>(2, 2, Color::white());
    // Stands in for the texture store: it knows only "stone" and counts how often it is asked.
    auto find = [&](const std::string& name) -> std::shared_ptr<Texture> {
        ++lookups;
        return name == "stone" ? tex : nullptr;
    };
    // "_Color" has three numbers here and must read back with alpha 1, while "_OutlineColor" gives
    // all four.
    auto m = Material::FromJson(R"({"name":"wall","shader":"Outlined/Diffuse","renderQueue":2100,
        "colors":{"_Color":[0.5,0.25,1],"_OutlineColor":[0,0,0,1]},"floats":{"_Outline":0.01},
        "textures":{"_MainTex":"stone"}})",
                                find);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "wall");
    EXPECT_EQ(m->shader()->name, "Outlined/Diffuse");
    EXPECT_EQ(m->renderQueue(), 2100);
    EXPECT_EQ(m->GetColor("_Color"), Color(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(m->GetFloat("_Outline"), 0.01f);
    EXPECT_EQ(m->mainTexture(), tex);
    // One texture entry means one call to the finder.
    EXPECT_EQ(lookups, 1);

    // In order: a root that is not an object, a shader that is not a string, a colour with two
    // channels, a colour as text, a float as text, a texture that is not a name, and a fractional
    // queue.
    const char* bad[] = {
        "[]",
        R"({"shader":3})",
        R"({"colors":{"_Color":[1,0]}})",
        R"({"colors":{"_Color":"red"}})",
        R"({"floats":{"_Outline":"wide"}})",
        R"({"textures":{"_MainTex":5}})",
        R"({"renderQueue":1.5})",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_EQ(Material::FromJson(text, {}, &error), nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// A filled texture is the colour in every byte, whatever its size (the fill copies in blocks, so sizes
// that are not powers of two end on a partial block), and out-of-range channels are clamped.
TEST(TextureTest, AFilledTextureHasTheColourInEveryPixel) {
    // The bytes are the expected red, green, blue and alpha of one pixel.
    struct Case {
        int w, h;
        Color fill;
        uint8_t bytes[4];
    };
    // Channels scale by 255: 0.2 gives 51, and 0.5 gives 127.5, which rounds up to 128. In the
    // third row -1 ends at 0 and 2 at 255.
    const Case cases[] = {
        {1, 1, Color(1, 1, 1, 0), {255, 255, 255, 0}},
        {3, 5, Color(0.2f, 0.4f, 0.6f, 0.8f), {51, 102, 153, 204}},
        {7, 9, Color(-1, 2, 0.5f, 1), {0, 255, 128, 255}},
        {64, 33, Color(0, 0, 0, 1), {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Texture t(c.w, c.h, c.fill);
        // Four bytes a pixel, so 7 x 9 needs 252. The index modulo 4 below then picks the channel.
        ASSERT_EQ(t.pixels().size(), static_cast<size_t>(c.w * c.h * 4));
        for (size_t i = 0; i < t.pixels().size(); ++i)
            ASSERT_EQ(t.pixels()[i], c.bytes[i % 4]) << c.w << "x" << c.h << " byte " << i;
    }
}
