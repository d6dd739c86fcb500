#include "support/drop_files.h"

namespace vk::testing {

std::vector<std::string> doorSysLines() {
  return {"COM2:",          "38400",          "8",           "3",
          "115200",         "Y",              "N",           "Y",
          "Y",              "Vera Castellan", "Duluth, MN",  "218 555-0142",
          "218 555-0199",   "X",              "50",          "212",
          "03/02/25",       "2712",           "45",          "GR",
          "24",             "N",              "1,2,3",       "2",
          "12/31/99",       "17",             "Z",           "4",
          "19",             "0",              "9999",        "01/01/71",
          "C:\\BBS\\",      "C:\\BBS\\GEN\\", "Orrin Vale",  "Nightjar",
          "00:00",          "Y",              "N",           "Y",
          "7",              "0",              "03/02/25",    "21:14",
          "19:02",          "999",            "3",           "1203",
          "884",            "",               "12",          "3"};
}

std::vector<std::string> chainTxtLines() {
  return {"17",       "NIGHTJAR",         "Vera Castellan", "",          "53",
          "F",        "120",              "03/02/25",       "80",        "24",
          "50",       "0",                "0",              "1",         "1",
          "2712.000", "/srv/bbs/gfiles/", "/srv/bbs/data/", "250302.LOG", "38400",
          "2",        "The Iron Gate",    "Orrin Vale",     "76440",     "0",
          "1203",     "4",                "884",            "19",        "8N1",
          "115200"};
}

std::vector<std::string> dorinfoLines() {
  return {"THE IRON GATE", "ORRIN", "VALE", "COM2", "38400 BAUD,N,8,1", "0", "VERA",
          "CASTELLAN", "DULUTH, MN", "1", "50", "45", "-1"};
}

std::vector<std::string> door32Lines() {
  return {"2", "5", "38400", "IronGateBBS 2.1", "17", "Vera Castellan", "Nightjar", "50", "45", "1",
          "3"};
}

std::string joinLines(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

}  // namespace vk::testing
