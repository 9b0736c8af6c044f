#pragma once
// The engine's umbrella header: the session, the command table and the
// helpers every command module shares.

#include "engine/catalog.h"
#include "engine/cmd/clock.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/registry.h"
#include "engine/cmd/text_edit.h"
#include "engine/command.h"
#include "engine/listing.h"
#include "engine/p.h"
#include "engine/session.h"
