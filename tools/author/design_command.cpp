/*
 * Runs the designer's commands and answers each on standard output as one line of JSON.
 * RunDesignCommand picks the command by name and argument count: a page model is read and printed,
 * an edit is taken from standard input and handed to RunDesignEdit, and a tap is both resolved and
 * run.
 */
#include "tools/author/design_command.h"

#include "platform/common/text_decode.h"
#include "tools/author/design_edit.h"
#include "tools/author/tap_targets.h"
#include "tools/author/taps_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

void Print(const Json::Value& json) {
  Json::StreamWriterBuilder builder;
  // An empty indentation puts the whole value on one line, so the newline after it ends the
  // answer.
  builder["indentation"] = "";
  std::cout << Json::writeString(builder, json) << "\n";
}

int Edit() {
  std::ostringstream text;
  text << std::cin.rdbuf();
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value request;
  std::string error;
  const std::string input = text.str();
  // Looking up a member by name in an array or a number would throw, so anything but an object is
  // refused here.
  if (!reader->parse(input.data(), input.data() + input.size(), &request, &error) || !request.isObject()) {
    Json::Value answer;
    answer["ok"] = false;
    answer["error"] = "the edit is not a JSON object: " + error;
    Print(answer);
    return 1;
  }
  Json::Value answer;
  try {
    answer = RunDesignEdit(request);
  } catch (const Json::Exception&) {  // a member of the wrong type: nothing was written
    answer = Json::Value();
    answer["ok"] = false;
    answer["error"] = "the edit's members are not of their types (design_edit.h)";
  }
  Print(answer);
  return answer["ok"].asBool() ? 0 : 1;
}

// The order left, top, right, bottom is also the one in which an edit's "screen" rectangle is
// read.
Json::Value Rect(const RECT& r) {
  Json::Value rect(Json::arrayValue);
  for (LONG v : {r.left, r.top, r.right, r.bottom}) rect.append(static_cast<Json::Int>(v));
  return rect;
}

// A tap at x,y resolved as Orvalink resolves it, then run as the home screen
// would start it (on the state folder, which the designer copies for it).
int Tap(const std::wstring& panel, const std::wstring& page, const char* x, const char* y) {
  const POINT point{static_cast<LONG>(std::atol(x)), static_cast<LONG>(std::atol(y))};
  TapResult result = {};
  Json::Value json;
  json["found"] = ResolveTapAt(panel, page, point, &result);
  json["hotspot"] = json["found"].asBool() ? EncodeUtf8(result.hotspotId) : "";
  json["action"] = json["found"].asBool() ? EncodeUtf8(result.actionText) : "";
  json["feedback"] = Rect(result.feedbackRect);
  // The tap is run whether or not a target was found, so "does" and "why" are filled for a miss
  // too.
  const TapRun run = RunTap(panel, page, point);
  json["does"] = WhatItDoes(run);
  json["why"] = Why(run);
  // An empty list adds no member, so a reader of the answer must allow for "explanation" or
  // "effects" being absent.
  for (const std::wstring& line : run.explanation) json["explanation"].append(EncodeUtf8(line));
  for (const std::string& line : run.effects) json["effects"].append(line);
  Print(json);
  return 0;
}

}  // namespace

int RunDesignCommand(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "design-model") == 0) {
    DesignPage design;
    ReadDesignPage(DecodeUtf8(argv[2]), DecodeUtf8(argv[3]), &design);
    Print(DesignModelJson(design));
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "design-edit") == 0) return Edit();
  if (argc == 6 && std::strcmp(argv[1], "design-tap") == 0) {
    return Tap(DecodeUtf8(argv[2]), DecodeUtf8(argv[3]), argv[4], argv[5]);
  }
  // A known name with the wrong number of arguments ends here too, and main then goes on to its
  // usage message.
  return -1;
}
