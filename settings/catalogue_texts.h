/*
 * Declares, as constexpr CatalogueText values, each catalogue lookup the program makes: a group, a
 * key and an English default. The namespaces follow the groups, and each entry's first field
 * repeats its namespace's name. All lists every entry again so the language files can be checked
 * against one table, and a text left out of All is not part of that check.
 */
#pragma once

#include "settings/language_catalogue.h"

// Every text the program looks up in the language catalogue, with its English default.
// Some keys serve two texts (keys match without case); each use keeps its own default.
namespace Texts {

namespace Buttons {
// In Buttons each key equals its English default.
inline constexpr CatalogueText Information{"Buttons", "Information", "Information"};
inline constexpr CatalogueText OK{"Buttons", "OK", "OK"};
// OK and Ok differ only in case, so they use the same key yet keep separate defaults.
inline constexpr CatalogueText Ok{"Buttons", "Ok", "Ok"};
inline constexpr CatalogueText Confirmation{"Buttons", "Confirmation", "Confirmation"};
inline constexpr CatalogueText Yes{"Buttons", "Yes", "Yes"};
inline constexpr CatalogueText No{"Buttons", "No", "No"};
inline constexpr CatalogueText Close{"Buttons", "Close", "Close"};
inline constexpr CatalogueText Cancel{"Buttons", "Cancel", "Cancel"};
// ReaderPass::logWarning puts this text and ": " before every warning in the session log.
inline constexpr CatalogueText Warning{"Buttons", "Warning", "Warning"};
inline constexpr CatalogueText Save{"Buttons", "Save", "Save"};
inline constexpr CatalogueText Delete{"Buttons", "Delete", "Delete"};
inline constexpr CatalogueText Apply{"Buttons", "Apply", "Apply"};
inline constexpr CatalogueText Quit{"Buttons", "Quit", "Quit"};
}  // namespace Buttons

namespace Menu {
// Menu keys are numbered by position; only the defaults say what each item is.
inline constexpr CatalogueText Item1{"Menu", "Item1", "Check mail now"};
inline constexpr CatalogueText Item2{"Menu", "Item2", "Mail boxes"};
inline constexpr CatalogueText Item3{"Menu", "Item3", "Options"};
inline constexpr CatalogueText messages{"Menu", "messages", "message(s)"};
// This shares its key with messages above, and the two defaults differ.
inline constexpr CatalogueText Messages{"Menu", "Messages", "messages"};
}  // namespace Menu

namespace Tray {
inline constexpr CatalogueText Checking{"Tray", "Checking", "Checking mail..."};
inline constexpr CatalogueText LastCheck{"Tray", "LastCheck", "Last check"};
inline constexpr CatalogueText NoMailbox{"Tray", "NoMailbox", "No mailbox is set up yet. Click here to add one."};
inline constexpr CatalogueText OpenReader{"Tray", "OpenReader", "Open the reader"};
// The default itself states what is counted when the server has no UIDL.
inline constexpr CatalogueText NoUidl{"Tray", "NoUidl", "No UIDL on this server: mail of the last hour is counted"};
}  // namespace Tray

namespace About {
// The namespace and the entry have the same name, so the full name is Texts::About::About.
inline constexpr CatalogueText About{"About", "About", "About"};
inline constexpr CatalogueText Version{"About", "Version", "Version:"};
inline constexpr CatalogueText Homepage{"About", "Homepage", "Homepage:"};
inline constexpr CatalogueText VisitToHomepage{"About", "VisitToHomepage", "Visit to homepage"};
inline constexpr CatalogueText Support{"About", "Support", "Support:"};
inline constexpr CatalogueText SendLetter{"About", "SendLetter", "Send letter to support"};
}  // namespace About

namespace Mailbox {
// Qualified as Texts::Mailbox::Mailbox. Its key differs in case from Reader::MailBox.
inline constexpr CatalogueText Mailbox{"Mailbox", "Mailbox", "Mailbox"};
inline constexpr CatalogueText PopServer{"Mailbox", "PopServer", "Pop server"};
inline constexpr CatalogueText Port{"Mailbox", "Port", "Port"};
inline constexpr CatalogueText Login{"Mailbox", "Login", "Login"};
inline constexpr CatalogueText Password{"Mailbox", "Password", "Password"};
// Error1 to Error5 follow the order of the fields above: mailbox name, server, port, login,
// password.
inline constexpr CatalogueText Error1{"Mailbox", "Error1", "Please input mailbox name."};
inline constexpr CatalogueText Error2{"Mailbox", "Error2", "Please input pop-server."};
inline constexpr CatalogueText Error3{"Mailbox", "Error3", "Please input valid port!"};
inline constexpr CatalogueText Error4{"Mailbox", "Error4", "Please input your login."};
inline constexpr CatalogueText Error5{"Mailbox", "Error5", "Please input your password."};
inline constexpr CatalogueText Error6{"Mailbox", "Error6", "This mailbox not found!"};
inline constexpr CatalogueText Error7{"Mailbox", "Error7", "Connection error"};
inline constexpr CatalogueText Question1{"Mailbox", "Question1", "Are you sure you want to overwrite these parameters?"};
inline constexpr CatalogueText Question2{"Mailbox", "Question2", "Are you sure you want to delete this mailbox?"};
inline constexpr CatalogueText Report1{"Mailbox", "Report1", "New mailbox has been successfully added!"};
inline constexpr CatalogueText Report2{"Mailbox", "Report2", "Parameters for this mailbox have been changed!"};
inline constexpr CatalogueText Report3{"Mailbox", "Report3", "This mail box has been deleted!"};
// The default is split over two lines in the source but remains one string.
inline constexpr CatalogueText Report4{
    "Mailbox", "Report4", "The server's saved certificate was forgotten: the next connection trusts the one it shows."};
inline constexpr CatalogueText KeepInKeyring{"Mailbox", "KeepInKeyring", "Keep the password in the desktop keyring"};
inline constexpr CatalogueText MoveToKeyring{"Mailbox", "MoveToKeyring", "Move the password into the desktop keyring"};
inline constexpr CatalogueText InKeyring{"Mailbox", "InKeyring", "kept in the desktop keyring"};
inline constexpr CatalogueText Advanced{"Mailbox", "Advanced", "Advanced"};
inline constexpr CatalogueText PasswordCommand{"Mailbox", "PasswordCommand", "Password command"};
inline constexpr CatalogueText SignIn{"Mailbox", "SignIn", "Sign-in"};
inline constexpr CatalogueText KeyringUnavailable{"Mailbox", "KeyringUnavailable", "The desktop keyring is not available"};
// This extends KeyringUnavailable's text with the reason.
inline constexpr CatalogueText KeyringLockedOrEmpty{
    "Mailbox", "KeyringLockedOrEmpty",
    "The desktop keyring is not available: it is locked or holds no password for this mailbox"};
inline constexpr CatalogueText NothingSaved{"Mailbox", "NothingSaved", "Nothing was saved."};
inline constexpr CatalogueText PasswordMoved{"Mailbox", "PasswordMoved", "The password was moved into the desktop keyring."};
inline constexpr CatalogueText KeyringNotCleared{"Mailbox", "KeyringNotCleared", "Its password could not be removed from the desktop keyring."};
inline constexpr CatalogueText CommandInvalid{"Mailbox", "CommandInvalid", "The password command is not valid"};
inline constexpr CatalogueText CommandNotStarted{"Mailbox", "CommandNotStarted", "The password command could not be started"};
// The ten seconds are part of the text; nothing in this table ties it to a timer value.
inline constexpr CatalogueText CommandTimedOut{"Mailbox", "CommandTimedOut", "The password command did not finish within 10 seconds"};
inline constexpr CatalogueText CommandFailed{"Mailbox", "CommandFailed", "The password command failed"};
inline constexpr CatalogueText CommandNoOutput{"Mailbox", "CommandNoOutput", "The password command printed no password"};
inline constexpr CatalogueText UnknownAuth{"Mailbox", "UnknownAuth", "Unknown sign-in method"};
}  // namespace Mailbox

namespace Options {
inline constexpr CatalogueText TimeInterval{"Options", "TimeInterval", "Time interval (min)"};
inline constexpr CatalogueText PlaySound{"Options", "PlaySound", "Play sound"};
inline constexpr CatalogueText Autorun{"Options", "Autorun", "Start at login"};
inline constexpr CatalogueText NewMessages{"Options", "NewMessages", "Show only new messages"};
inline constexpr CatalogueText UnseenOnly{"Options", "UnseenOnly", "Only mail I have not been told about"};
inline constexpr CatalogueText Language{"Options", "Language", "Language"};
// The key names Error1 and Report1 recur under Mailbox and Reader with different defaults.
inline constexpr CatalogueText Error1{"Options", "Error1", "Please input valid time interval"};
inline constexpr CatalogueText Report1{"Options", "Report1", "Options are saved!"};
}  // namespace Options

namespace Reader {
inline constexpr CatalogueText MailBox{"Reader", "MailBox", "MailBox"};
inline constexpr CatalogueText Subject{"Reader", "Subject", "Subject"};
inline constexpr CatalogueText From{"Reader", "From", "From"};
inline constexpr CatalogueText Size{"Reader", "Size", "Size"};
inline constexpr CatalogueText Date{"Reader", "Date", "Date"};
inline constexpr CatalogueText Time{"Reader", "Time", "Time"};
inline constexpr CatalogueText CheckAll{"Reader", "CheckAll", "Check all"};
inline constexpr CatalogueText UncheckAll{"Reader", "UncheckAll", "Uncheck all"};
// Same key as Buttons::Delete, but the default says "Delete checked".
inline constexpr CatalogueText Delete{"Reader", "Delete", "Delete checked"};
inline constexpr CatalogueText Error1{"Reader", "Error1", "POP-server not defined"};
inline constexpr CatalogueText Error2{"Reader", "Error2", "POP-server defined wrong"};
inline constexpr CatalogueText Error3{"Reader", "Error3", "Port of server defined wrong"};
// Error4Login and Error4Password share the key Error4 and differ only in their defaults.
inline constexpr CatalogueText Error4Login{"Reader", "Error4", "Login not specified"};
inline constexpr CatalogueText Error4Password{"Reader", "Error4", "Password not specified"};
inline constexpr CatalogueText Error5{"Reader", "Error5", "Internet connection not available"};
inline constexpr CatalogueText Total{"Reader", "Total", "Total"};
inline constexpr CatalogueText Hint1{"Reader", "Hint1", "Double click on the letter for reading"};
inline constexpr CatalogueText Hint2{"Reader", "Hint2", "No new messages"};
// ReadingPass puts a colon after this text at the end of the caption.
inline constexpr CatalogueText Wrote{"Reader", "Wrote", "wrote"};
inline constexpr CatalogueText Question1{"Reader", "Question1", "Are you sure you want to cancel reading?"};
inline constexpr CatalogueText Question2{"Reader", "Question2", "Are you sure you want to cancel deleting?"};
inline constexpr CatalogueText Question3{"Reader", "Question3", "Are you sure you want to delete checked letters?"};
inline constexpr CatalogueText CheckForDeleting{"Reader", "CheckForDeleting", "Please check letters for deleting."};
inline constexpr CatalogueText Result{"Reader", "Result", "letter(s) have been succesfully deleted."};
// ReadingPass puts the mailbox name and a space before this text, so it begins in lower case.
inline constexpr CatalogueText NotAtNumber{"Reader", "NotAtNumber", "message is no longer at that number"};
inline constexpr CatalogueText Attachment{"Reader", "Attachment", "Attachment:"};
// A full sentence, unlike the lower-case fragments above that are joined to other text.
inline constexpr CatalogueText TextCut{"Reader", "TextCut", "This message is too long: the rest of it is not shown."};
}  // namespace Reader

// Every entry above, in table order: the language files are checked against it.
inline constexpr CatalogueText All[] = {
    Buttons::Information, Buttons::OK, Buttons::Ok, Buttons::Confirmation, Buttons::Yes, Buttons::No,
    Buttons::Close, Buttons::Cancel, Buttons::Warning, Buttons::Save, Buttons::Delete, Buttons::Apply,
    Buttons::Quit, Menu::Item1, Menu::Item2, Menu::Item3, Menu::messages, Menu::Messages, Tray::Checking,
    Tray::LastCheck, Tray::NoMailbox, Tray::OpenReader, Tray::NoUidl, About::About,
    About::Version, About::Homepage, About::VisitToHomepage, About::Support, About::SendLetter,
    Mailbox::Mailbox, Mailbox::PopServer, Mailbox::Port, Mailbox::Login, Mailbox::Password, Mailbox::Error1,
    Mailbox::Error2, Mailbox::Error3, Mailbox::Error4, Mailbox::Error5, Mailbox::Error6, Mailbox::Error7,
    Mailbox::Question1, Mailbox::Question2, Mailbox::Report1, Mailbox::Report2, Mailbox::Report3, Mailbox::Report4,
    Mailbox::KeepInKeyring, Mailbox::MoveToKeyring, Mailbox::InKeyring, Mailbox::Advanced, Mailbox::PasswordCommand,
    Mailbox::SignIn, Mailbox::KeyringUnavailable, Mailbox::KeyringLockedOrEmpty, Mailbox::NothingSaved,
    Mailbox::PasswordMoved, Mailbox::KeyringNotCleared, Mailbox::CommandInvalid, Mailbox::CommandNotStarted,
    Mailbox::CommandTimedOut, Mailbox::CommandFailed, Mailbox::CommandNoOutput, Mailbox::UnknownAuth,
    Options::TimeInterval, Options::PlaySound, Options::Autorun, Options::NewMessages, Options::UnseenOnly,
    Options::Language, Options::Error1, Options::Report1, Reader::MailBox, Reader::Subject, Reader::From, Reader::Size,
    Reader::Date, Reader::Time, Reader::CheckAll, Reader::UncheckAll, Reader::Delete, Reader::Error1,
    Reader::Error2, Reader::Error3, Reader::Error4Login, Reader::Error4Password, Reader::Error5, Reader::Total,
    Reader::Hint1, Reader::Hint2, Reader::Wrote, Reader::Question1, Reader::Question2, Reader::Question3,
    Reader::CheckForDeleting, Reader::Result, Reader::NotAtNumber, Reader::Attachment, Reader::TextCut,
};

}  // namespace Texts
