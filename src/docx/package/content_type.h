#pragma once
// The content type a part of a package takes when "[Content_Types].xml"
// does not name it: a part written again must carry the type readers expect
// of it, also when the package it came from lost its content-types part or
// holds a cut one.

#include <string>
#include <string_view>

namespace brivel::docx {
struct ContentTypes;
}

namespace brivel::docx::package {

/// The content type of a picture with the file extension `ext` (any
/// case); empty when the extension names no picture type known here.
std::string_view picture_content_type(std::string_view ext);

/// The content type that a relationship of type `rel_type` implies for its
/// target, or, when the type says nothing certain, the one the part name's
/// extension implies; empty when neither does.
std::string_view implied_content_type(std::string_view rel_type, std::string_view part_name);

/// The type a kept part is written with: the content-types part's Override
/// for it; else what its relationship implies; else the Default of its
/// extension; else what its extension implies; else
/// "application/octet-stream". An Override or Default of
/// "application/octet-stream" counts as none.
std::string kept_content_type(const ContentTypes& types, std::string_view rel_type, std::string_view part_name);

}  // namespace brivel::docx::package
