// The scene loader on small hand-made scenes: templates expand into plain views, and every broken
// file is one line naming the file, the element and the fault, within the documented bounds.
#include "app/scene.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/look_items.hpp"

namespace roleta {
namespace {

// Parses the text under the name "tree.json" and hands back the SceneError's message, which is
// what the tests below compare. Only SceneError is caught, so any other exception escapes and
// fails the test instead of passing for a reported fault.
std::string faultOf(const std::string& text) {
  try {
    parseScene(text, "tree.json");
  } catch (const SceneError& e) {
    return e.what();
  }
  // A scene that loads gives a word without the "tree.json: " head, so a broken scene that is
  // wrongly accepted fails the comparison.
  return "accepted";
}

// A scene whose root holds the given children.
std::string withChildren(const std::string& children) {
  return R"({"root": {"frames": 2, "children": [)" + children + "]}}";
}

// Repeats `open` depth times, then `inner` once, then `close` as often, so nested(2, "[", "", "]")
// gives "[[]]".
std::string nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Each row pairs a scene with the end of the message it must raise. An element's path joins names
// with '/', which is why a name may not hold one; an unnamed view counts as '#' and its index, and
// a lone '/' is the scene itself.
TEST(Scene, BrokenScenesNameTheFileTheElementAndTheFault) {
  // Left open after the comma: a row appends its own key and the closing brace, and the name makes
  // the fault start with "a: ".
  const std::string a = R"({"name": "a", )";
  // A text item needs a 'box', so rows after another fault carry this valid one, or the missing
  // box might be reported in its place.
  const std::string box = R"("box": [0, 0, 10, 10])";
  struct Case {
    std::string text;
    // Written without the "tree.json: " head, which the loop checks apart.
    std::string message;
  };
  // 4294967327 is 2^32 + 31, so cut to 32 bits it would pass as a valid 31. The rows nested 11'000
  // deep must still end in an ordinary one-line fault, and so must the template that holds an
  // 'each' of itself, which only the limit on view depth brings to an end. In the row with the bad
  // encoding, column 60 is the byte \xc3: 36 characters come from withChildren, 14 from `a` and 9
  // from the "kind" key up to its opening quote.
  const Case cases[] = {
      // the file
      {R"({"root": )", "malformed JSON at line 1, column 10: invalid value"},
      {withChildren(a + "\n \"x\": 1e400}"),
       "malformed JSON at line 2, column 7: number too big to be stored in double"},
      {withChildren(a + "\"kind\": \"\xc3\x28\"}"),
       "malformed JSON at line 1, column 60: invalid encoding in string"},
      {"[]", "/: the scene must be a JSON object"},
      {R"({"stage": {"width": 720}})", "/: the scene has no 'root'"},
      {R"({"rooot": {}})",
       "/: 'rooot' is not a key of the scene: it has stage, templates and root"},
      {R"({"stage": {"width": 0}, "root": {}})", "stage: 'width' must be more than 0"},
      // a view's keys
      {withChildren(a + R"("frames": 2000000000})"),
       "a: 'frames' must be a whole number from 1 to 10000"},
      {withChildren(a + R"("frames": 4294967327})"),
       "a: 'frames' must be a whole number from 1 to 10000"},
      {withChildren(a + R"("frames": 1.5})"), "a: 'frames' must be a whole number from 1 to 10000"},
      {withChildren(a + R"("x": 10000000})"), "a: 'x' must be a number within 1000000 of 0"},
      {withChildren(a + R"("x": )" + nested(11'000, "[", "", "]") + "}"),
       "a: 'x' must be a number within 1000000 of 0"},
      {withChildren(R"({"name": "a/b"})"), "a/b: a name cannot hold '/'"},
      {withChildren(R"({"name": "a", "name": "b"})"), "a: 'name' is given twice"},
      {R"({"root": {}, "root": {"x": 1}})", "/: 'root' is given twice"},
      {withChildren(R"({"name": "a"}, {"name": "a"})"), "a: two elements here have this name"},
      {withChildren(a + R"("colour": "red"})"), "a: 'colour' is not a view's key"},
      {withChildren(a + R"("on": [3]})"), "a: 'on' names a frame the parent does not have"},
      {withChildren(a + R"("hit": [0, 0, 10]})"), "a: 'hit' must be [x, y, width, height]"},
      {withChildren(a + R"("hit": [0, 0, -1, 10]})"),
       "a: 'hit' must have a width and a height of 0 or more"},
      {withChildren(a + R"("turn": [1, 2, 3]})"),
       "a: 'turn' must be one angle for each frame of the parent"},
      {withChildren(a + R"("start": "paused"})"), "a: 'start' must be \"held\" or \"running\""},
      {withChildren(a + R"("textRef": "ui/spin"})"),
       "a: 'textRef' belongs on a text field: give it a 'text' too"},
      {withChildren(a + R"("text": 5})"), "a: 'text' must be a text of at most 4000 bytes"},
      {withChildren(a + R"("text": "", "maxChars": 5000})"),
       "a: 'maxChars' must be a whole number from 1 to 1000"},
      {withChildren(a + R"("children": {}})"), "a: 'children' must be a list"},
      {withChildren(nested(11'000, R"({"children": [)", "{}", "]}")),
       "#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/"
       "#0/#0/#0: views nest deeper than 32"},
      // look items
      {withChildren(a + R"("look": {}})"), "a: 'look' must be a list of items"},
      {withChildren(a + R"("look": [{"fill": "#ffffff"}]})"),
       "a: look item 1: must be one of rect, circle, wedge, poly, text, textRef or field"},
      {withChildren(a + R"("look": [{"circle": [0, 0, 5], "text": "x", )" + box + "}]}"),
       "a: look item 1: must be one of rect, circle, wedge, poly, text, textRef or field"},
      {withChildren(a + R"("look": [{"text": "x", )" + box + R"(}, 7]})"),
       "a: look item 2: must be an object"},
      {withChildren(a +
                    R"("look": [{"rect": [0, 0, 5, 5], "stroke": "#ffffff", "strokWidth": 3}]})"),
       "a: look item 1: 'strokWidth' is not a look item's key"},
      {withChildren(a +
                    R"("look": [{"rect": [0, 0, 5, 5], "fill": "#ffffff", "fill": "#000000"}]})"),
       "a: look item 1: 'fill' is given twice"},
      {withChildren(a + R"("look": [{"rect": [0, 0, 5, 5], "fill": "#12345"}]})"),
       "a: look item 1: 'fill' must be a colour or a gradient ({\"linear\" or \"radial\", "
       "\"colors\"})"},
      {withChildren(a + R"("look": [{"rect": [0, 0, 5, 5], "fill": {"linear": [0, 0, 1, 1]}}]})"),
       "a: look item 1: 'fill' must be a colour or a gradient ({\"linear\" or \"radial\", "
       "\"colors\"})"},
      {withChildren(a + R"("look": [{"rect": [0, 0, 0, 5], "fill": "#ffffff"}]})"),
       "a: look item 1: 'rect' must have a width and a height of more than 0"},
      {withChildren(a + R"("look": [{"circle": [0, 0, 5], "fill": "#ffffff", "frames": [2]}]})"),
       "a: look item 1: 'frames' names a frame the view does not have"},
      {withChildren(a + R"("look": [{"circle": [0, 0, 5], "fill": "#ffffff", "radius": 2}]})"),
       "a: look item 1: 'radius' does not belong on this kind of item"},
      {withChildren(a + R"("look": [{"circle": [0, 0, 5]}]})"),
       "a: look item 1: draws nothing: it has no 'fill' and no 'stroke'"},
      {withChildren(a + R"("look": [{"poly": [[0, 0], [1, 1]], "fill": "#ffffff"}]})"),
       "a: look item 1: 'poly' must be a list of 3 to 1000 points"},
      {withChildren(a + R"("look": [{"wedge": [0, 0, 5, 90, 10], "fill": "#ffffff"}]})"),
       "a: look item 1: 'wedge' must have r > 0, fromDeg < toDeg and 0 <= innerR < r"},
      {withChildren(a + R"("look": [{"text": "x"}]})"), "a: look item 1: a text needs a 'box'"},
      {withChildren(a + R"("look": [{"text": "x", "font": "bold", )" + box + "}]}"),
       "a: look item 1: 'font' must be \"body\", \"title\" or \"emoji\""},
      {withChildren(a + R"("look": [{"field": true, "while": "b/c", )" + box + "}]}"),
       "a: look item 1: 'while' names no view: \"b/c\""},
      // templates
      {withChildren(R"({"each": "slot", "with": [{}]})"),
       "#0: 'each' must name one of the templates"},
      {R"({"templates": {"slot": {"name": "s{q}"}}, "root": {"children": [
           {"each": "slot", "with": [{"k": 1}]}]}})",
       "#0: '{q}' is given by no 'with' around it"},
      {R"({"templates": {"slot": {"name": "s{k}"}}, "root": {"children": [
           {"each": "slot", "with": [{"k": [1]}]}]}})",
       "#0: '{k}' is put into a text: it must be a text or a whole number"},
      {R"({"templates": {"slot": {}, "slot": {"x": 1}}, "root": {}})",
       "templates: 'slot' is given twice"},
      {R"({"templates": {"slot": {}}, "root": {"children": [{"each": "slot", "with": {}}]}})",
       "#0: 'with' must be a list of the copies' arguments"},
      {R"({"templates": {"slot": {}}, "root": {"children": [{"each": "slot", "width": []}]}})",
       "#0: 'width' is not a key of an 'each'"},
      {R"({"templates": {"slot": {"children": [{"each": "slot", "with": [{}]}]}},
           "root": {"children": [{"each": "slot", "with": [{}]}]}})",
       "#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/#0/"
       "#0/#0/#0: views nest deeper than 32"},
  };
  for (const Case& c : cases) {
    const std::string fault = faultOf(c.text);
    // The head is 11 characters long. On a shorter string such as "accepted", substr from 0 stops
    // at the end and the comparison fails without throwing.
    EXPECT_EQ(fault.substr(0, 11), "tree.json: ") << c.message;
    // Compares the last characters of the fault, as many as the message has. The min keeps the
    // start from going below zero: "accepted" has 8 characters, and 8 minus a longer length would
    // wrap round as unsigned and make substr throw.
    EXPECT_EQ(fault.substr(fault.size() - std::min(fault.size(), c.message.size())), c.message);
  }
}

// Ten copies of ten copies of ten ... of a template: the expansion stops at its bound.
TEST(Scene, TemplatesThatMultiplyStopAtTheirBound) {
  // The look of t0 holds 41 items: 40 from the loop, each with a comma after it, and a last one
  // without, since JSON allows no comma before the closing bracket.
  std::string templates = R"("t0": {"look": [)";
  for (int i = 0; i < 40; ++i) templates += R"({"text": "x", "box": [0, 0, 1, 1]},)";
  templates += R"({"text": "x", "box": [0, 0, 1, 1]}]})";
  // An 'each' makes one copy for each entry of its 'with', so ten empty objects give ten copies
  // that need no arguments.
  const std::string ten = R"([{}, {}, {}, {}, {}, {}, {}, {}, {}, {}])";
  // Each template holds ten copies of the one before, so one t6 stands for 10^6 copies of t0 and
  // 1,111,111 views in all, past the bound before any look item is counted. The views nest only
  // seven deep below the root, so the limit of 32 on depth cannot be what stops this.
  for (int i = 1; i <= 6; ++i)
    templates += ", \"t" + std::to_string(i) + "\": {\"children\": [{\"each\": \"t" +
                 std::to_string(i - 1) + "\", \"with\": " + ten + "}]}";
  const std::string fault = faultOf(R"({"templates": {)" + templates +
                                    R"(}, "root": {"children": [{"each": "t6", "with": [{}]}]}})");
  // Only the wording of the bound is looked for; the test does not fix which copy the expansion
  // has reached when it stops.
  EXPECT_NE(fault.find("templates expand to more than 1000000 values"), std::string::npos) << fault;
}

TEST(Scene, TemplatesExpandIntoPlainViewsInTheirPlace) {
  // A string that is one placeholder and nothing else takes the argument itself, so "{x}" gives a
  // number. A placeholder inside a longer string is written into the text: "slot{k}_{code}" with k
  // 1 and code "a" gives "slot1_a". The inner 'each' takes n from its own 'with' and k from the
  // slot copy around it.
  const Scene s = parseScene(R"({
    "templates": {
      "slot": {"name": "s{k}", "kind": "slot{k}_{code}", "x": "{x}", "children": [
        {"name": "t{k}", "text": "Player {k}", "textRef": "slots/{i}"},
        {"name": "p{k}", "frames": 3, "look": [
          {"circle": [0, 0, 5], "fill": "{colour}", "frames": [2, 3]},
          {"text": "{k} of 2? {not a word} {1}", "box": [0, 0, 10, 10]}]},
        {"each": "choice", "with": [{"n": 1}, {"n": 2}]}]},
      "choice": {"name": "b{n}s_{k}", "y": "{n}"}
    },
    "root": {"children": [
      {"name": "first"},
      {"each": "slot", "with": [{"k": 1, "code": "a", "x": 10, "i": 0, "colour": "#ff0000"},
                                {"k": 2, "code": "b", "x": 20.5, "i": 1, "colour": "#00ff00"}]},
      {},
      {"name": "last", "text": "{k}"}]}})",
                             "tree.json");
  const std::vector<ViewSpec>& c = s.root.children;
  // One view for "first", two slot copies, one for {} and one for "last". The assertion ends the
  // test here because the indexing below would run past a shorter list.
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].name, "first");
  EXPECT_EQ(c[1].path, "s1");
  EXPECT_EQ(c[1].kind, "slot1_a");
  EXPECT_EQ(c[1].x, 10);
  EXPECT_EQ(c[2].path, "s2");
  EXPECT_EQ(c[2].x, 20.5);
  // The {} has index 2 in the file, but the 'each' before it became two views, so its place after
  // the expansion is 3.
  EXPECT_EQ(c[3].path, "#3") << "an unnamed view is named by its place among the copies";
  EXPECT_EQ(*c[4].text, "{k}") << "nothing is put in outside a template";
  const ViewSpec& s2 = c[2];
  // The views t2 and p2, then the two copies of "choice", which stand where their 'each' stood.
  ASSERT_EQ(s2.children.size(), 4u);
  EXPECT_EQ(s2.children[0].path, "s2/t2");
  EXPECT_EQ(*s2.children[0].text, "Player 2");
  EXPECT_EQ(s2.children[0].textRef, "slots/1");
  // From "b{n}s_{k}", with n = 1 from the inner 'with' and k = 2 from the outer one.
  EXPECT_EQ(s2.children[2].path, "s2/b1s_2");
  EXPECT_EQ(s2.children[3].path, "s2/b2s_2");
  EXPECT_EQ(s2.children[3].y, 2) << "a whole argument keeps its type";
  // Both sides are compared as parsed JSON, so spacing and the order of keys do not matter. The
  // colour is the second copy's own argument.
  EXPECT_EQ(s2.children[1].look.items(), nlohmann::json::parse(R"([
      {"circle": [0, 0, 5], "fill": "#00ff00", "frames": [2, 3]},
      {"text": "2 of 2? {not a word} {1}", "box": [0, 0, 10, 10]}])"))
      << "braces round anything but a word are left as they are";
  EXPECT_TRUE(c[0].look.empty());
  // A view without a look still gives an empty list here, not a JSON null.
  EXPECT_EQ(c[0].look.items(), nlohmann::json::array());
  // Each slot copy adds one use through its child with a 'textRef', in the order of the copies.
  // The view "last" has a text but no reference and adds none.
  ASSERT_EQ(s.textUses.size(), 2u);
  EXPECT_EQ(s.textUses[1].where, "s2/t2");
  EXPECT_EQ(s.textUses[1].ref, "slots/1");
}

// A fault inside a copy names the copy, as if it had been written out.
TEST(Scene, AFaultInACopyNamesTheCopy) {
  // The first copy's colour is valid, so the fault can only come from the second. Its path is the
  // expanded name "s2", not the template's name "slot".
  EXPECT_EQ(faultOf(R"({"templates": {"slot": {"name": "s{k}", "look": [
                         {"circle": [0, 0, 5], "fill": "{colour}"}]}},
                       "root": {"children": [{"each": "slot", "with": [
                         {"k": 1, "colour": "#ff0000"}, {"k": 2, "colour": "red"}]}]}})"),
            "tree.json: s2: look item 1: 'fill' must be a colour or a gradient ({\"linear\" or "
            "\"radial\", \"colors\"})");
}

// Views nested as deep as the bound allows: the file nests twice as deep in JSON, deeper than the
// quick reading takes, and loads all the same.
TEST(Scene, ViewsNestedToTheirBoundLoad) {
  // The root is the outermost of the kMaxViewDepth wrappers, so "last" lies exactly kMaxViewDepth
  // levels below it.
  const Scene s =
      parseScene(R"({"root": )" +
                     nested(kMaxViewDepth, R"({"children": [)", R"({"name": "last"})", "]}") + "}",
                 "tree.json");
  const ViewSpec* v = &s.root;
  for (int depth = 0; depth < kMaxViewDepth; ++depth) {
    // Checked before each step down, since taking children[0] of an empty list is undefined.
    ASSERT_EQ(v->children.size(), 1u);
    v = &v->children[0];
  }
  EXPECT_EQ(v->name, "last");
}

// A template's look items that name no argument are checked once, but for each frame count
// they are drawn at: a copy with fewer frames still fails on a frame it does not have.
TEST(Scene, ASharedLookIsCheckedForEachCopysFrames) {
  // Frame 3 exists in the first copy, where f is 3, but not in the second, where f is 2. Item 1
  // names no argument while item 2 names k. If a pass of item 1 were remembered without its frame
  // count, it would be skipped for s2 and the fault would name item 2 instead.
  EXPECT_EQ(faultOf(R"({"templates": {"slot": {"name": "s{k}", "frames": "{f}", "look": [
                         {"circle": [0, 0, 5], "fill": "#ffffff", "frames": [3]},
                         {"text": "n{k}", "box": [0, 0, 10, 10], "frames": [3]}]}},
                       "root": {"children": [{"each": "slot", "with": [
                         {"k": 1, "f": 3}, {"k": 2, "f": 2}]}]}})"),
            "tree.json: s2: look item 1: 'frames' names a frame the view does not have");
}

}  // namespace
}  // namespace roleta
