// Vexlo: plans and records a twelve-week body-transformation programme.
#include <iostream>

#include "ExSetupApp.h"
#include "data/DataCommands.h"
#include "data/DataSource.h"

int main(int argc, char** argv) {
    const auto commandLine = vexlo::platform::ParseCommandLine(argc, argv);
    // The database tools end without a window.
    if (commandLine.ok() && commandLine.createServerSchema) {
        // The server of this run, else the one the setting chose.
        const auto server = commandLine.dataSource ? commandLine.dataSource : vexlo::ServerConnectionString();
        if (!server) {
            std::cerr << "vexlo: --create-server-schema needs --data-source \"CONNECTION STRING\" or the setting "
                         "DataSource\n";
            return 2;
        }
        return vexlo::RunCreateServerSchema(*server, std::cout, std::cerr);
    }
    if (commandLine.ok() && commandLine.copyFrom)
        return vexlo::RunCopyData(*commandLine.copyFrom, *commandLine.copyTo, commandLine.replace, std::cout,
                                  std::cerr);
    vexlo::shell::CExSetupApp app;
    return app.Run(commandLine);
}
