#include "engine/cmd/column/column.h"

namespace brivel::engine::cmd::column {

CmdResult<json::Value> dispatch(Session& session, std::string_view, bool, Handler handler,
                                const json::Value& params) {
  return handler(session, params);
}

}  // namespace brivel::engine::cmd::column
