#include "TestSupport.h"

#include "Game.h"
#include "WindowSet.h"

namespace vornal::test {

App::App()
    : game(std::make_unique<Game>())
    , windows(std::make_unique<forms::WindowSet>(*game))
{
}

App::~App()
{
    windows.reset();
    game.reset();
}

} // namespace vornal::test
