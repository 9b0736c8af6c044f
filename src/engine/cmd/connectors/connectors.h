#pragma once
// Connectors: gluing a connector's ends to connection sites of shapes
// ("shape.connect"), and the after-step of commands that move or change
// objects, which brings every glued connector back onto its sites.
//
// How it works
// ------------
// A connector is a floating shape of a connector kind whose ends are the
// corners of its box (the flips choose the diagonal). An end is free (a
// point) or glued (the id of a shape and the index of one of its sites);
// a shape gets an id the first time an end is glued to it. The reroute
// pass walks the body once, mapping shape ids to their anchors, and, when
// some glued floating connector and some shape with an id exist, lays the
// document out once, computes every connector's new box from the placed
// shapes and only then writes them, so that every connector is routed
// against the same layout. A connector already in place is left untouched,
// so a pass that finds nothing to do changes nothing.

#include "doc/core/position.h"
#include "doc/graphics/connector.h"
#include "engine/command.h"
#include "engine/fwd.h"
#include "geom/geom.h"
#include "json/fwd.h"

#include <optional>
#include <span>
#include <string_view>

namespace brivel::engine::cmd::connectors {

/// The module's row ("shape.connect").
std::span<const CommandSpec> specs();

/// Available when the first selected object is a connector.
std::optional<std::string_view> has_connector(const Session& session);

/// Glues, drags or frees the ends of the selected connector; answers
/// {"object": the connector afterwards, or null}.
[[nodiscard]] CmdResult<json::Value> connect(Session& session, const json::Value& params);

/// True for the commands after which connectors are routed again: ids that
/// begin with "arrange.", "shape.", "picture." or "draw.", and "insert.shape".
bool reroutes_after(std::string_view id);

/// Moves every glued floating connector of the body (and the glued
/// connectors inside groups) onto the sites it is glued to; true when any
/// changed.
bool reroute(Session& session);

/// Writes the routed box into the connector at `pos`, laid out at
/// (laid_x, laid_y) with its anchor origin `origin`: offsets move by the
/// difference (an aligned axis gets a plain offset from its column or
/// paragraph instead), size and flips are the frame's, the turn 0. False
/// (nothing written) when it is already there or no shape is at `pos`.
bool place(Session& session, const doc::Pos& pos, const doc::connector::Frame& frame, float laid_x, float laid_y,
           geom::Point origin);

/// The body position an end object names: {"path": [..], "off": n} or any
/// position parse_pos reads, in the body only.
std::optional<doc::Pos> body_pos(const json::Value& end);

}  // namespace brivel::engine::cmd::connectors
