#pragma once

class AuthProvider;
class HostCard;
class sshConexionProvider;

// What a host card's buttons and menu open: the host editor, the delete question and the key
// set-up. The card only says what was asked, so it stays a plain widget the dialogs can show too
// (the file page's host picker lists cards inside a dialog).
class HostCardActions {
public:
    // `auth` gives the signed-in user to the editor; the catalogue saves and deletes. The
    // connections end with the card.
    static void attach(HostCard* card, sshConexionProvider& catalogue, const AuthProvider& auth);
};
