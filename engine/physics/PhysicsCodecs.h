/*
 * Teaches the field registry to load, save and copy three physics value types. The two structs
 * load through loadNamedFloats(), which writes straight into the target, and their ranges are
 * checked afterwards on the merged result. save() writes the same keys that load() accepts, so
 * saved data can be read back.
 */
#pragma once
// Scene-file codecs of the physics value types.
//   "centerOfMass": [x, y, z] or null (null: worked out from the colliders)
//   "forwardFriction": {"extremumSlip": 0.12, "extremumValue": 1, "asymptoteSlip": 0.6,
//                       "asymptoteValue": 0.75, "stiffness": 1}   (keys may be left out)
//   "suspensionSpring": {"spring": 30000, "damper": 3000, "targetPosition": 0}
#include "engine/core/Registry.h"
#include "engine/physics/SuspensionSpring.h"
#include "engine/physics/WheelFrictionCurve.h"

#include <initializer_list>
#include <optional>
#include <utility>

namespace engine {

namespace detail {
// Reads {"name": number, ...} into the members named; unknown keys are refused.
void loadNamedFloats(const Json& j, std::initializer_list<std::pair<const char*, float*>> members, LoadContext& ctx,
                     const char* what);
}  // namespace detail

template <>
struct FieldCodec<std::optional<Vec3>> {
    // Null is a meaningful value here and clears the optional, and save() writes null for an empty
    // one in turn.
    static void load(const Json& j, std::optional<Vec3>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        // The vector is read into a local first, because an empty optional has no Vec3 to load
        // into.
        Vec3 value{0};
        FieldCodec<Vec3>::load(j, value, ctx);
        v = value;
    }
    static Json save(const std::optional<Vec3>& v) { return v ? FieldCodec<Vec3>::save(*v) : Json(nullptr); }
    // Plain numbers hold no references to other objects, so the clone map is not needed.
    static void copy(const std::optional<Vec3>& s, std::optional<Vec3>& d, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<WheelFrictionCurve> {
    static void load(const Json& j, WheelFrictionCurve& v, LoadContext& ctx) {
        detail::loadNamedFloats(
            j,
            {{"extremumSlip", &v.extremumSlip},
             {"extremumValue", &v.extremumValue},
             {"asymptoteSlip", &v.asymptoteSlip},
             {"asymptoteValue", &v.asymptoteValue},
             {"stiffness", &v.stiffness}},
            ctx, "a friction curve {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness}");
        // The check waits until all keys are read because the two slips are judged as a pair. A
        // file that gives only extremumSlip 0.7 over a held asymptoteSlip of 0.6 is refused.
        if (!v.valid()) ctx.fail("a friction curve with 0 < extremumSlip < asymptoteSlip and values >= 0", j);
    }
    static Json save(const WheelFrictionCurve& v) {
        return {{"extremumSlip", v.extremumSlip},
                {"extremumValue", v.extremumValue},
                {"asymptoteSlip", v.asymptoteSlip},
                {"asymptoteValue", v.asymptoteValue},
                {"stiffness", v.stiffness}};
    }
    static void copy(const WheelFrictionCurve& s, WheelFrictionCurve& d, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<SuspensionSpring> {
    static void load(const Json& j, SuspensionSpring& v, LoadContext& ctx) {
        detail::loadNamedFloats(j,
                                {{"spring", &v.spring}, {"damper", &v.damper}, {"targetPosition", &v.targetPosition}},
                                ctx, "a suspension spring {spring, damper, targetPosition}");
        // targetPosition is a fraction of the suspension travel, hence the upper bound of 1, while
        // spring and damper have no upper limit.
        if (v.spring < 0 || v.damper < 0 || v.targetPosition < 0 || v.targetPosition > 1)
            ctx.fail("a suspension spring with spring, damper >= 0 and targetPosition in 0..1", j);
    }
    static Json save(const SuspensionSpring& v) {
        return {{"spring", v.spring}, {"damper", v.damper}, {"targetPosition", v.targetPosition}};
    }
    static void copy(const SuspensionSpring& s, SuspensionSpring& d, const CloneMap&) { d = s; }
};

}  // namespace engine
