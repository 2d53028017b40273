// The model's 79 values as one preset image, a preset set into the model, and presets unlike
// the defaults, for the tests of the MIDI manager (over the fake back end and on JACK).
#pragma once

#include "DeviceControl/GeneratedCode/Engine/Inc/ParameterTable.h"
#include "DeviceControl/GeneratedCode/Engine/Inc/PresetEditorAppEngine.h"
#include "tests/support/Midi/SimulatedController.h"

#include <cstdint>
#include <vector>

namespace QK::TestSupport
{

// A preset unlike the defaults in every parameter: byte k holds (k * step + seed) % 128.
inline SimulatedController::Preset PatternPreset(std::uint8_t seed, std::uint8_t step = 7)
{
    SimulatedController::Preset preset{};
    for (std::size_t k = 0; k < preset.size(); ++k)
        preset[k] = static_cast<std::uint8_t>((k * step + seed) % 128);
    return preset;
}

// The model's values laid end to end.
inline std::vector<std::uint8_t> ModelImage(LRootModuleEngine& engine)
{
    Array<ParamValue> values;
    engine.FillParamValues(0, kParameterCount, values, -1);
    std::vector<std::uint8_t> image;
    for (std::uint32_t i = 0; i < values.GetCount(); ++i)
    {
        std::uint32_t size = 0;
        const auto* data = static_cast<const std::uint8_t*>(values.GetAt(i)->value.GetData(size));
        image.insert(image.end(), data, data + size);
    }
    return image;
}

// Sets every value of the model from preset; the number of the first value refused, or -1.
inline std::int32_t SetModelTo(LRootModuleEngine& engine, const SimulatedController::Preset& preset)
{
    for (std::uint32_t i = 0; i < kParameterCount; ++i)
    {
        Variant value;
        value.SetBytes(preset.data() + GetParameterByteOffset(i), GetParameterByteSize(i));
        if (engine.SetParamValue(ParamDescriptor(static_cast<std::int32_t>(i)), value) < 0)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

} // namespace QK::TestSupport
