// The game with its windows for a test, taken down in the program's order.
#include "TestSupport.h"

#include "core/Game.h"

namespace vornal::test {

App::App(forms::WindowSet::Creation creation)
    : game(std::make_unique<Game>())
    , windows(std::make_unique<forms::WindowSet>(*game, creation))
{ }

App::~App()
{
    windows.reset();
    game.reset();
}

} // namespace vornal::test
