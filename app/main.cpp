#include "app/App.h"
#include "cli/CommandLine.h"
#include "store/Location.h"

int main(int argc, char** argv)
{
    // A command runs headless; anything else starts the windows as always.
    if (cli::wanted(argc, argv))
        return cli::run(argc, argv);
    App app(argc, argv);
    // "quorvane FILE" (a file manager's Open With does this) starts with FILE connected.
    const QString fileToOpen = app.arguments().value(1);
    // A URL's password is kept above, not in the arguments that ps shows to everyone.
    Location::hidePasswords(argc, argv);
    app.startUp(fileToOpen);
    return app.exec();
}
