// Writes the local insurer's list of services from the plug-in's teleservice table: kavo-insurer-services OUTPUT.
// Each row gives the insurer an action it accepts and the answer it sends back (sim/insurer/answers/NAME.xml).

#include "teleservice/service.h"
#include "tests/support/service_rows.h"

#include <json/value.h>
#include <json/writer.h>

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kavo-insurer-services OUTPUT\n";
        return 2;
    }
    Json::Value list(Json::arrayValue);
    for (const teleservice::Service& service : teleservice::services()) {
        Json::Value row;
        row["type"] = std::string(service.type);
        row["action"] = service.action;
        row["answer"] = testing_support::fileName(service);
        list.append(row);
    }
    Json::Value document;
    document["services"] = list;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << document << '\n';
    out.close();
    if (!out) {
        std::cerr << "kavo-insurer-services: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
