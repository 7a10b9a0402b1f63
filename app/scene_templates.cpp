#include "app/scene_templates.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace roleta {

namespace {

[[noreturn]] void fail(const std::string& file, const std::string& path, const std::string& what) {
  throw SceneError(file + ": " + (path.empty() ? std::string("/") : path) + ": " + what);
}

// An argument's name: a word of letters, digits and '_', not starting with a digit.
bool isWord(std::string_view s) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return !s.empty() && letter(s[0]) &&
         std::all_of(s.begin(), s.end(), [&](char c) { return letter(c) || digit(c); });
}

// The argument a text is in whole ("{a}"), or an empty view.
std::string_view wholeArgument(std::string_view s) {
  if (s.size() > 2 && s.front() == '{' && s.back() == '}' && isWord(s.substr(1, s.size() - 2)))
    return s.substr(1, s.size() - 2);
  return {};
}

// Whether a text names an argument anywhere: a "{word}" that splicing would fill.
bool namesArgument(std::string_view s) {
  for (std::size_t open = s.find('{'); open != std::string_view::npos;
       open = s.find('{', open + 1)) {
    const std::size_t close = s.find('}', open);
    if (close == std::string_view::npos) return false;
    if (isWord(s.substr(open + 1, close - open - 1))) return true;
  }
  return false;
}

// 0 when v nests deeper than most.
std::size_t valuesIn(const JsonValue& v, int most) {
  if (most < 0) return 0;
  std::size_t n = 1;
  auto add = [&](const JsonValue& e) {
    const std::size_t k = valuesIn(e, most - 1);
    n = k == 0 ? 0 : n + k;
    return k != 0;
  };
  if (v.IsArray())
    for (const JsonValue& e : v.GetArray())
      if (!add(e)) return 0;
  if (v.IsObject())
    for (const auto& m : v.GetObject())
      if (!add(m.value)) return 0;
  return n;
}

}  // namespace

Templates::Templates(const JsonValue* templates, rapidjson::Document& doc,
                     std::deque<JsonValue>& copies, const std::string& file)
    : templates_(templates),
      doc_(doc),
      builder_(&doc.GetAllocator()),
      copies_(copies),
      file_(file) {
  if (templates_ == nullptr) return;
  if (!templates_->IsObject()) fail(file_, "templates", "must be an object of views");
  std::unordered_set<std::string_view> names;
  for (const auto& m : templates_->GetObject())
    if (!names.insert(textOf(m.name)).second)
      fail(file_, "templates", std::string("'").append(textOf(m.name)).append("' is given twice"));
}

const JsonValue* Templates::find(const JsonValue& name) const {
  if (templates_ == nullptr || !name.IsString()) return nullptr;
  auto it = templates_->FindMember(name);
  return it == templates_->MemberEnd() ? nullptr : &it->value;
}

void Templates::countCopy(const JsonValue& tmpl, const std::string& at) {
  count(sizeOf(tmpl, at), at);
}

void Templates::count(std::size_t values, const std::string& at) {
  values_ += values;
  if (values_ > kMaxExpandedValues)
    fail(file_, at,
         "templates expand to more than " + std::to_string(kMaxExpandedValues) + " values");
}

// The values a template or an argument holds, once it is known to nest no deeper than
// kMaxCopyDepth, so that copying it recurses only that far.
std::size_t Templates::sizeOf(const JsonValue& v, const std::string& at) {
  if (!v.IsObject() && !v.IsArray()) return 1;
  if (auto it = sizes_.find(&v); it != sizes_.end()) return it->second;
  const std::size_t n = valuesIn(v, kMaxCopyDepth);
  if (n == 0)
    fail(file_, at, "a template's values nest deeper than " + std::to_string(kMaxCopyDepth));
  return sizes_[&v] = n;
}

// Part of a template, so it nests no deeper than kMaxCopyDepth.
bool Templates::namesArguments(const JsonValue& v) {
  if (v.IsString()) return namesArgument(textOf(v));
  if (!v.IsObject() && !v.IsArray()) return false;
  if (auto it = namesArguments_.find(&v); it != namesArguments_.end()) return it->second;
  bool names = false;
  if (v.IsArray())
    names = std::any_of(v.Begin(), v.End(), [&](const JsonValue& e) { return namesArguments(e); });
  else
    for (const auto& m : v.GetObject()) names = names || namesArguments(m.value);
  return namesArguments_[&v] = names;
}

const JsonValue& Templates::argument(std::string_view name, const TemplateArgs* args,
                                     const std::string& at) const {
  // As a value: a bare pointer would be read up to a NUL, past the name's end.
  const JsonValue key(rapidjson::StringRef(name.data(), name.size()));
  for (; args != nullptr; args = args->outer)
    if (auto it = args->args.FindMember(key); it != args->args.MemberEnd()) return it->value;
  fail(file_, at, "'{" + std::string(name) + "}' is given by no 'with' around it");
}

// Builds the copy of a value in a single pass: the template's values go to the document as they
// are, but for texts that name arguments. Objects and lists come out of the exact size, and texts
// without arguments keep pointing into the file's text.
struct Templates::Filler {
  Templates& t;
  const JsonValue& from;
  const TemplateArgs* args;
  const std::string& at;
  rapidjson::Document* doc = nullptr;

  bool operator()(rapidjson::Document& d) {
    doc = &d;
    return from.Accept(*this);
  }
  bool Null() { return doc->Null(); }
  bool Bool(bool b) { return doc->Bool(b); }
  bool Int(int i) { return doc->Int(i); }
  bool Uint(unsigned u) { return doc->Uint(u); }
  bool Int64(std::int64_t i) { return doc->Int64(i); }
  bool Uint64(std::uint64_t u) { return doc->Uint64(u); }
  bool Double(double d) { return doc->Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
    return doc->RawNumber(s, n, copy);
  }
  bool StartObject() { return doc->StartObject(); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc->Key(s, n, copy); }
  bool EndObject(rapidjson::SizeType n) { return doc->EndObject(n); }
  bool StartArray() { return doc->StartArray(); }
  bool EndArray(rapidjson::SizeType n) { return doc->EndArray(n); }
  bool String(const char* str, rapidjson::SizeType n, bool copy) {
    const std::string_view s(str, n);
    if (const std::string_view whole = wholeArgument(s); !whole.empty()) {
      const JsonValue& a = t.argument(whole, args, at);
      t.count(t.sizeOf(a, at) - 1, at);
      return a.Accept(*doc);
    }
    std::string out;
    if (!t.splice(s, args, at, out)) return doc->String(str, n, copy);
    return doc->String(out.data(), static_cast<rapidjson::SizeType>(out.size()), true);
  }
};

const JsonValue& Templates::put(const JsonValue& v, const TemplateArgs* args,
                                const std::string& at) {
  if (args == nullptr) return v;
  if (v.IsString()) {
    const std::string_view s = textOf(v);
    if (const std::string_view whole = wholeArgument(s); !whole.empty()) {
      const JsonValue& a = argument(whole, args, at);
      count(sizeOf(a, at) - 1, at);
      return a;
    }
    std::string out;
    if (!splice(s, args, at, out)) return v;
    copies_.emplace_back(out.data(), static_cast<rapidjson::SizeType>(out.size()),
                         doc_.GetAllocator());
    return copies_.back();
  }
  if (!namesArguments(v)) return v;
  Filler filler{*this, v, args, at};
  builder_.Populate(filler);
  copies_.emplace_back();
  copies_.back().Swap(builder_);
  return copies_.back();
}

// Puts the arguments a text names into it; false when it names none.
bool Templates::splice(std::string_view s, const TemplateArgs* args, const std::string& at,
                       std::string& out) const {
  std::size_t done = 0;
  for (std::size_t open = s.find('{'); open != std::string_view::npos;
       open = s.find('{', open + 1)) {
    const std::size_t close = s.find('}', open);
    if (close == std::string_view::npos) break;
    const std::string_view name = s.substr(open + 1, close - open - 1);
    if (!isWord(name)) continue;
    const JsonValue& a = argument(name, args, at);
    out.append(s.substr(done, open - done));
    if (a.IsString())
      out.append(textOf(a));
    else if (a.IsInt64())
      out.append(std::to_string(a.GetInt64()));
    else
      fail(file_, at,
           "'{" + std::string(name) + "}' is put into a text: it must be a text or a whole number");
    done = close + 1;
  }
  if (done == 0) return false;
  out.append(s.substr(done));
  return true;
}

}  // namespace roleta
