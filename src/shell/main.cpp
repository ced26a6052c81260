// Vexlo: plans and records a twelve-week body-transformation programme.
#include <iostream>

#include "ExSetupApp.h"
#include "data/DataCommands.h"

// The database commands return their own exit status before the application object is made. A
// command line that did not parse skips them and goes to Run, which is handed the parse result.
int main(int argc, char** argv) {
    const auto commandLine = vexlo::platform::ParseCommandLine(argc, argv);
    // The database tools end without a window.
    if (commandLine.ok() && commandLine.createServerSchema) {
        // A missing connection string ends with status 2 before a database is touched.
        if (!commandLine.dataSource) {
            std::cerr << "vexlo: --create-server-schema needs --data-source \"CONNECTION STRING\"\n";
            return 2;
        }
        return vexlo::RunCreateServerSchema(*commandLine.dataSource, std::cout, std::cerr);
    }
    if (commandLine.ok() && commandLine.copyFrom)
        return vexlo::RunCopyData(*commandLine.copyFrom, *commandLine.copyTo, commandLine.replace, std::cout,
                                  std::cerr);
    vexlo::shell::CExSetupApp app;
    return app.Run(commandLine);
}
