#pragma once

// Registers the compiled-in pictures (:Icons/... and :Images/...) and the window's
// translations (:/translations/...). The tree
// lives in a static library, so nothing registers it by itself: every program
// and test calls this once before it loads a picture. Calling it again is harmless.
void initKespResources();

// Releases the registration again, for programs that want a clean exit.
void cleanupKespResources();
