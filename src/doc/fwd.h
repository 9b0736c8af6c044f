#pragma once
// Forward declarations of the model, for headers that only pass its records
// by reference or pointer, or name them in declarations: such a header need
// not pull in the document and everything it holds. A source file that uses
// the records includes their own headers.
//
// The model stands on a ladder of folders, each using only those below it:
// core (errors, positions, story references, debug text) and json (codec
// helpers) at the floor; control; props, graphics, object and math; style;
// section; text; table and block; document (the aggregate: Document, its
// lookups, walks, plain text, pictures and JSON); edit on top.
// tests/layers/check_layers.py holds the ladder and the build checks it.

namespace brivel::doc {

class Document;
struct Part;
struct Block;
class BlockList;
class Paragraph;
struct Run;
struct Table;
struct Row;
struct Cell;
struct CharProps;
struct ParaProps;
struct SectionProps;
struct StyleSheet;
struct Numbering;
struct Settings;
struct InlineObject;
struct Float;
struct FrameKept;
struct ContentControl;
struct Fragment;
struct Path;
struct Pos;
struct StoryRef;
struct DocError;

}  // namespace brivel::doc
