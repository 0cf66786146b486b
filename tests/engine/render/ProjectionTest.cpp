#include "engine/render/Projection.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

using engine::Projection;

namespace {

struct CameraCase {
    const char* name;
    bool orthographic;
    glm::vec3 position;
    glm::vec3 eulerDegrees;
    glm::vec4 rect;
};

Projection Make(const CameraCase& c) {
    Projection p;
    p.orthographic = c.orthographic;
    p.orthographicSize = 6.0f;
    p.fieldOfView = 50.0f;
    p.rect = c.rect;
    p.targetSize = {1280, 720};
    glm::quat q(glm::radians(c.eulerDegrees));
    p.position = c.position;
    p.forward = q * glm::vec3(0, 0, 1);
    p.up = q * glm::vec3(0, 1, 0);
    return p;
}

const CameraCase kCameras[] = {
    {"perspective_ahead", false, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}},
    {"perspective_top_down_tilt", false, {1, 12, -8}, {55, 0, 0}, {0, 0, 1, 1}},
    {"perspective_yawed_half_rect", false, {-3, 2, 4}, {10, 130, 0}, {0.5f, 0, 0.5f, 1}},
    {"ortho_ahead", true, {0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}},
    {"ortho_straight_down", true, {2, 20, 3}, {90, 0, 0}, {0, 0, 1, 1}},
    {"ortho_rolled_inset", true, {5, 1, -2}, {20, -40, 15}, {0.1f, 0.2f, 0.6f, 0.5f}},
};

const glm::vec3 kViewportPoints[] = {
    {0.5f, 0.5f, 10.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 25.0f}, {0.25f, 0.8f, 3.5f}, {1.3f, -0.2f, 7.0f},
};

}  // namespace

// Viewport -> world -> viewport and screen -> world -> screen come back unchanged, and the matrices the
// backends draw with put every point where the projection functions say it is.
TEST(ProjectionTest, RoundTripsAndMatricesAgreeForEveryCamera) {
    for (const CameraCase& c : kCameras) {
        SCOPED_TRACE(c.name);
        Projection p = Make(c);
        for (glm::vec3 v : kViewportPoints) {
            glm::vec3 world = p.ViewportToWorldPoint(v);
            glm::vec3 back = p.WorldToViewportPoint(world);
            EXPECT_NEAR(back.x, v.x, 1e-4f);
            EXPECT_NEAR(back.y, v.y, 1e-4f);
            EXPECT_NEAR(back.z, v.z, 1e-3f);

            glm::vec3 screen = p.ViewportToScreenPoint(v);
            glm::vec3 sback = p.WorldToScreenPoint(p.ScreenToWorldPoint(screen));
            EXPECT_NEAR(sback.x, screen.x, 0.05f);
            EXPECT_NEAR(sback.y, screen.y, 0.05f);

            glm::vec4 clip = p.projectionMatrix() * p.viewMatrix() * glm::vec4(world, 1.0f);
            glm::vec3 ndc = glm::vec3(clip) / clip.w;
            EXPECT_NEAR(ndc.x * 0.5f + 0.5f, v.x, 1e-3f);
            EXPECT_NEAR(ndc.y * 0.5f + 0.5f, v.y, 1e-3f);

            // Rays through a viewport point pass through every depth of it.
            engine::CameraRay ray = p.ViewportPointToRay(v);
            glm::vec3 toPoint = world - ray.origin;
            float along = glm::dot(toPoint, ray.direction);
            EXPECT_GT(along, 0.0f);
            EXPECT_LT(glm::length(toPoint - ray.direction * along), 1e-3f * (1.0f + v.z));
        }
    }
}

// Fixed answers that catch a mirrored or flipped image: +x of a camera looking along +z is on the
// right, +y at the top, and the orthographic size is half the view height.
TEST(ProjectionTest, KnownPointsLandOnTheExpectedSide) {
    Projection ortho = Make(kCameras[3]);
    glm::vec3 top = ortho.WorldToViewportPoint({0, 6, 10});
    EXPECT_NEAR(top.x, 0.5f, 1e-5f);
    EXPECT_NEAR(top.y, 1.0f, 1e-5f);
    EXPECT_NEAR(top.z, 10.0f, 1e-5f);
    glm::vec3 right = ortho.WorldToViewportPoint({6.0f * 1280.0f / 720.0f, 0, 3});
    EXPECT_NEAR(right.x, 1.0f, 1e-5f);

    Projection persp = Make(kCameras[0]);
    EXPECT_GT(persp.WorldToViewportPoint({1, 0, 5}).x, 0.5f);
    EXPECT_GT(persp.WorldToViewportPoint({0, 1, 5}).y, 0.5f);
    glm::vec3 screen = persp.WorldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(screen.x, 640.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 360.0f, 1e-3f);

    // A camera looking straight down: the world's +x is still on the right of the picture.
    Projection down = Make(kCameras[4]);
    EXPECT_GT(down.WorldToViewportPoint({3, 0, 3}).x, 0.5f);
    EXPECT_GT(down.WorldToViewportPoint({2, 0, 4}).y, 0.5f);

    // The inset rect maps viewport 0..1 onto its own part of the target.
    Projection inset = Make(kCameras[5]);
    glm::vec3 corner = inset.ViewportToScreenPoint({0, 0, 1});
    EXPECT_NEAR(corner.x, 128.0f, 1e-3f);
    EXPECT_NEAR(corner.y, 144.0f, 1e-3f);
}

TEST(ProjectionTest, PointsBehindThePerspectiveCameraHaveNegativeDepth) {
    Projection p = Make(kCameras[0]);
    EXPECT_LT(p.WorldToViewportPoint({0, 0, -4}).z, 0.0f);
    glm::vec3 atEye = p.WorldToViewportPoint({0, 0, 0});
    EXPECT_TRUE(std::isfinite(atEye.x) && std::isfinite(atEye.y));
}
