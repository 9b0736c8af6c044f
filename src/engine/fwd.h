#pragma once
// Forward declarations of the engine, for headers that only pass its types
// by reference (command modules, hooks).

namespace brivel::engine {

class Session;
class Registry;
class CmdError;
struct CommandSpec;
struct Selection;
struct Undo;

}  // namespace brivel::engine
