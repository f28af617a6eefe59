#include "app/App.h"
#include "cli/CommandLine.h"

int main(int argc, char** argv)
{
    // A command runs headless; anything else starts the windows as always.
    if (cli::wanted(argc, argv))
        return cli::run(argc, argv);
    App app(argc, argv);
    app.startUp();
    return app.exec();
}
