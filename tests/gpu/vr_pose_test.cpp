// VR poses to the coprocessor's fixed-point view and relative transform.
#include <gtest/gtest.h>
#include <math.h>

#include "gpu/vr_pose.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

const double kIdentityQ[4] = {0, 0, 0, 1};
const double kZero[3] = {0, 0, 0};
const double kFov90[4] = {-kPi / 4, kPi / 4, kPi / 4, -kPi / 4};

TEST(VrPose, EyeBesideTheOriginGivesItsOffsetInCoprocessorAxes)
{
    struct Case {
        double eye[3];
        int32_t t[3];
    };
    const Case cases[] = {
        {{0.032, 0, 0}, {32, 0, 0}},
        {{0, 0.1, 0}, {0, -100, 0}}, // y up becomes y down
        {{0, 0, 0.25}, {0, 0, -250}},  // toward the viewer becomes backwards
    };
    for (const Case& c : cases) {
        PsxOpenXrView v{};
        ASSERT_EQ(vr_pose_to_view(kIdentityQ, kZero, kIdentityQ, c.eye, kFov90, 1000, 320, 240, &v), 1);
        EXPECT_EQ(v.size, 176u);
        EXPECT_EQ(v.pose_flag, 1u);
        EXPECT_EQ(v.projection_flag, 1u);
        for (int i = 0; i < 9; i++) EXPECT_EQ(v.rotation_q12[i], i % 4 == 0 ? 4096 : 0) << i;
        for (int i = 0; i < 3; i++) EXPECT_EQ(v.translation[i], c.t[i]) << i;
        EXPECT_EQ(v.projection_q16[0], 10485760);
        EXPECT_EQ(v.projection_q16[1], 7864320);
        EXPECT_EQ(v.projection_q16[2], 0);
        EXPECT_EQ(v.projection_q16[3], 0);
    }
}

TEST(VrPose, RotationIsRelativeToTheOriginAndAxisChanged)
{
    // origin turned 90 degrees about y; the eye turned the same way: no
    // relative rotation, and an eye offset along the world's -z is the
    // origin's +x
    const double s = sqrt(0.5);
    const double q[4] = {0, s, 0, s};
    const double eye[3] = {0, 0, -0.5};
    PsxOpenXrView v{};
    ASSERT_EQ(vr_pose_to_view(q, kZero, q, eye, kFov90, 100, 320, 240, &v), 1);
    for (int i = 0; i < 9; i++) EXPECT_EQ(v.rotation_q12[i], i % 4 == 0 ? 4096 : 0) << i;
    EXPECT_EQ(v.translation[0], 50);
    EXPECT_EQ(v.translation[1], 0);
    EXPECT_EQ(v.translation[2], 0);

    // an eye rolled 90 degrees about z relative to an identity origin: the
    // axis change flips the sign of the off-diagonal terms
    const double roll[4] = {0, 0, s, s};
    ASSERT_EQ(vr_pose_to_view(kIdentityQ, kZero, roll, kZero, kFov90, 100, 320, 240, &v), 1);
    EXPECT_EQ(v.rotation_q12[1], 4096);
    EXPECT_EQ(v.rotation_q12[3], -4096);
    EXPECT_EQ(v.rotation_q12[8], 4096);
}

TEST(VrPose, RejectionsLeaveTheViewUntouched)
{
    const double eye[3] = {0.032, 0, 0};
    const double far[3] = {70, 0, 0};
    const double q08[4] = {0, 0, 0, 0.8}, q2[4] = {0, 0, 0, 2}, qnan[4] = {NAN, 0, 0, 1};
    const double fov156[4] = {-1.56, 0.5, 0.5, -0.5};
    const double narrow[4] = {0.3, 0.3, 0.5, -0.5};
    PsxOpenXrView v{};
    EXPECT_EQ(vr_pose_to_view(q08, kZero, kIdentityQ, eye, kFov90, 1000, 320, 240, &v), 1) << "normalised";
    EXPECT_EQ(v.rotation_q12[0], 4096);
    v.size = 7;
    EXPECT_EQ(vr_pose_to_view(q2, kZero, kIdentityQ, eye, kFov90, 1000, 320, 240, &v), 0);
    EXPECT_EQ(vr_pose_to_view(qnan, kZero, kIdentityQ, eye, kFov90, 1000, 320, 240, &v), 0);
    EXPECT_EQ(vr_pose_to_view(kIdentityQ, kZero, kIdentityQ, eye, fov156, 1000, 320, 240, &v), 0);
    EXPECT_EQ(vr_pose_to_view(kIdentityQ, kZero, kIdentityQ, eye, narrow, 1000, 320, 240, &v), 0);
    EXPECT_EQ(vr_pose_to_view(kIdentityQ, kZero, kIdentityQ, far, kFov90, 1000, 320, 240, &v), 0);
    EXPECT_EQ(vr_pose_to_view(kIdentityQ, kZero, kIdentityQ, eye, kFov90, 0.5, 320, 240, &v), 0);
    EXPECT_EQ(vr_pose_to_view(kIdentityQ, kZero, kIdentityQ, eye, kFov90, 1000, 320, 513, &v), 0);
    EXPECT_EQ(vr_pose_to_view(kIdentityQ, kZero, kIdentityQ, eye, kFov90, 1000, 1025, 240, &v), 0);
    EXPECT_EQ(v.size, 7u);
    EXPECT_EQ(vr_pose_to_view(kIdentityQ, kZero, kIdentityQ, eye, kFov90, 1000, 320, 240, nullptr), 0);
}

TEST(VrPose, TransformRelativeToAReference)
{
    const double s = sqrt(0.5);
    const double ref[4] = {0, s, 0, s};
    const double pose_p[3] = {1.0, 0.2, 0.0}, ref_p[3] = {1.0, 0.0, -0.3};
    double r[9] = {}, t[3] = {};
    ASSERT_EQ(vr_pose_to_transform(kIdentityQ, pose_p, ref, ref_p, 1000, r, t), 1);
    // d = (0, 0.2, 0.3); R_ref^T d = (-0.3, 0.2, 0); axis change flips y, z
    EXPECT_NEAR(t[0], -300, 1e-9);
    EXPECT_NEAR(t[1], -200, 1e-9);
    EXPECT_NEAR(t[2], 0, 1e-9);
    // the pose is the reference turned back by 90 degrees about y
    EXPECT_NEAR(r[0], 0, 1e-12);
    EXPECT_NEAR(r[2], 1, 1e-12);
    EXPECT_NEAR(r[6], -1, 1e-12);
    EXPECT_NEAR(r[4], 1, 1e-12);

    const double far[3] = {0, 0, 66};
    double r2[9] = {5}, t2[3] = {5};
    EXPECT_EQ(vr_pose_to_transform(kIdentityQ, far, kIdentityQ, kZero, 1000, r2, t2), 0);
    EXPECT_EQ(r2[0], 5);
    EXPECT_EQ(t2[0], 5);
    EXPECT_EQ(vr_pose_to_transform(kIdentityQ, pose_p, ref, ref_p, 1000, nullptr, t2), 0);
}

} // namespace
