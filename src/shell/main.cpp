// Vexlo: plans and records a twelve-week body-transformation programme.
#include "ExSetupApp.h"

int main(int argc, char** argv) {
    const auto commandLine = vexlo::platform::ParseCommandLine(argc, argv);
    vexlo::shell::CExSetupApp app;
    return app.Run(commandLine);
}
