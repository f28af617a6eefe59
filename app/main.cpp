#include "app/App.h"
#include "cli/CommandLine.h"

int main(int argc, char** argv)
{
    // A command runs headless; anything else starts the windows as always.
    if (cli::wanted(argc, argv))
        return cli::run(argc, argv);
    App app(argc, argv);
    // "quorvane FILE" (a file manager's Open With does this) starts with FILE connected.
    app.startUp(app.arguments().value(1));
    return app.exec();
}
