#pragma once
// units: WordprocessingML and DrawingML numbers, lengths and on/off values
// read into the model's units (points, single precision), and model values
// written back as attribute text.
//
// Lengths read are clamped to ±14,400 points (200 inches); lengths written
// are clamped the same way first, so a read and a write agree.

#include "docx/xml/element.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::docx::units {

/// The largest length, in points, read or written.
inline constexpr float MAX_POINTS = 14'400.0f;

/// A length in points from an attribute text: a number divided by `divisor`
/// when it has no unit, or a number with one of the units pt, in, cm, mm,
/// pc, pi, px, emu. Nothing for other text, text longer than 40 bytes or a
/// result that is not finite; clamped to ±14,400.
std::optional<float> measure(std::string_view text, float divisor);
/// `measure` of the attribute `name` with divisor 20 (twips); nothing when absent.
std::optional<float> tw(const El& el, std::string_view name);
/// A decimal integer, or a decimal number rounded half away from zero and
/// saturated to 64 bits; nothing for other text.
std::optional<int64_t> int_of(std::string_view text);
/// `int_of` clamped to 0 ... 4,294,967,295.
std::optional<uint32_t> u32_of(std::string_view text);
/// An on/off element: on without "w:val"; off for "0", "off", "false",
/// "False", "FALSE"; on for every other value.
bool on_off(const El& el);
/// `on_off` of the first child named `name`; nothing when there is none.
std::optional<bool> flag(const El& el, std::string_view name);
/// Points written as EMU (12,700 per point), rounded half away from zero.
std::string emu(float points);
/// Points written as twips (20 per point), rounded half away from zero.
std::string twips(float points);
/// A decimal integer.
std::string n(int64_t value);

}  // namespace brivel::docx::units
