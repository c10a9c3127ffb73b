#pragma once

#include <memory>

class AppState;
class MyApp;

// Everything the running program is made of once start-up has passed: the shared state, the
// window on top of it, and the window's answers to questions that lower layers ask (an unknown
// SSH host key, a key's passphrase, a server's keyboard-interactive questions), which forget the
// passphrases of a signed-in session when it ends. main() builds exactly one; the end-to-end tests build the same one,
// so what they drive is what users run.
//
// Destroying it closes the window first, then the state, then waits for the SSH worker threads
// so none of them outlives the libraries it uses.
class AppComposition {
public:
    AppComposition();
    ~AppComposition();

    AppComposition(const AppComposition&) = delete;
    AppComposition& operator=(const AppComposition&) = delete;

    AppState& state() const { return *m_state; }
    MyApp& window() const { return *m_window; }

    // How long the end of the program waits for SSH workers still closing their connections.
    static constexpr int workerJoinTimeoutMs = 5000;

private:
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MyApp> m_window;
};
