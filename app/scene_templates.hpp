// The scene's templates, for the scene loader (app/scene.cpp). A copy of a template is read
// straight from the template, each of its values with the copy's arguments put in as the reader
// comes to it: a value that names no argument is the template's own, shared by every copy and
// never copied, so a look that names none is checked once for all of them.
//
// Putting arguments in keeps the scene's bounds: a template and an argument nest at most
// kMaxCopyDepth deep, so putting in recurses only that far, and the copies hold at most
// kMaxExpandedValues JSON values, counted as if every copy were written out. A fault is a
// SceneError naming the 'each' the copy comes from.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/json_file.hpp"
#include "app/scene.hpp"

namespace roleta {

// The arguments of a copy, and of the copies it lies in.
struct TemplateArgs {
  const JsonValue& args;
  const TemplateArgs* outer;
};

class Templates {
 public:
  // templates is the file's "templates" (null when it has none); copies live in doc, their
  // outer values in copies, as long as the scene's source.
  Templates(const JsonValue* templates, rapidjson::Document& doc, std::deque<JsonValue>& copies,
            const std::string& file);

  // The template an 'each' names, or null.
  const JsonValue* find(const JsonValue& name) const;
  // Counts one more copy of tmpl towards the bound; at is the 'each' it comes from.
  void countCopy(const JsonValue& tmpl, const std::string& at);
  // v with the arguments put into its texts: v itself when it names none or args is null, the
  // argument itself for a text "{a}", else a copy.
  const JsonValue& put(const JsonValue& v, const TemplateArgs* args, const std::string& at);
  // Whether v, a part of a template, names any argument.
  bool namesArguments(const JsonValue& v);

 private:
  static constexpr int kMaxCopyDepth = 2 * kMaxViewDepth + 8;
  struct Filler;

  std::size_t sizeOf(const JsonValue& v, const std::string& at);
  void count(std::size_t values, const std::string& at);
  const JsonValue& argument(std::string_view name, const TemplateArgs* args,
                            const std::string& at) const;
  bool splice(std::string_view s, const TemplateArgs* args, const std::string& at,
              std::string& out) const;

  const JsonValue* templates_;
  rapidjson::Document& doc_;
  rapidjson::Document builder_;  // builds each copy, its values in doc_
  std::deque<JsonValue>& copies_;
  const std::string& file_;
  std::size_t values_ = 0;
  std::unordered_map<const JsonValue*, std::size_t> sizes_;
  std::unordered_map<const JsonValue*, bool> namesArguments_;
};

}  // namespace roleta
