#include "tools/author/design_command.h"

#include "platform/common/text_decode.h"
#include "tools/author/design_edit.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

void Print(const Json::Value& json) {
  Json::StreamWriterBuilder builder;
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
  if (!reader->parse(input.data(), input.data() + input.size(), &request, &error) || !request.isObject()) {
    Json::Value answer;
    answer["ok"] = false;
    answer["error"] = "the edit is not a JSON object: " + error;
    Print(answer);
    return 1;
  }
  const Json::Value answer = RunDesignEdit(request);
  Print(answer);
  return answer["ok"].asBool() ? 0 : 1;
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
  return -1;
}
