#pragma once
// A runtime with the engine's types and helpers to build small physics scenes.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWheel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

#include <cmath>
#include <string>

namespace engine::test {

struct PhysicsScene {
    PhysicsScene() { installEngine(rt); }

    // Frames of half a step, so every physics step can be seen.
    void steps(int n) {
        const int64_t target = rt.time().physicsSteps + n;
        while (rt.time().physicsSteps < target) rt.frame(0.01f);
    }

    // A static box whose top face is at height `top`.
    SceneObject& groundBox(float top = 0, float size = 40) {
        SceneObject& g = rt.createObject("Ground");
        g.transform().setPosition({0, top - 0.5f, 0});
        g.addComponent<BoxCollider>().setSize({size, 1, size});
        return g;
    }

    // A flat static mesh of two triangles at height `top`, facing up.
    SceneObject& groundMesh(float top = 0, float half = 50) {
        SceneObject& g = rt.createObject("Ground");
        g.transform().setPosition({0, top, 0});
        g.addComponent<MeshCollider>().setMesh({{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}},
                                               {0, 2, 1, 0, 3, 2});
        return g;
    }

    SceneObject& box(const std::string& name, const Vec3& position, const Vec3& size, float mass) {
        SceneObject& o = rt.createObject(name);
        o.transform().setPosition(position);
        o.addComponent<BoxCollider>().setSize(size);
        RigidBodySettings s;
        s.mass = mass;
        o.addComponent<RigidBody>(s);
        return o;
    }

    Runtime rt{RuntimeSettings{}};
};

class PhysicsFixture : public ::testing::Test, public PhysicsScene {};

inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace engine::test
