package ixo.sys;

import java.io.IOException;

/** The desktop shell: shortcuts, mail, opening documents and special folders. */
public final class Shell {
    /** Special folders; ALL_USERS added asks for the folder of all users. */
    public static final int PROGRAMS = 2;
    public static final int START_MENU = 11;
    public static final int DESKTOP = 16;
    public static final int APPLICATION_DATA = 22;
    public static final int ALL_USERS = 0x80000000;

    /** Mail flags: let the mail system show its dialog; only test that mail can be sent. */
    public static final int MAIL_SHOW_DIALOG = 1;
    public static final int MAIL_TEST_ONLY = 2;

    private Shell() {
    }

    /**
     * Writes a shortcut to the target at the link path (".lnk" added unless
     * keepLinkPath). The options are key=value pairs separated by '|'
     * ("description", "workingdirectory", "hotkey" as in "C-F2"; "%7c"
     * stands for '|'), or, without any '=', the description itself.
     */
    public static void createShortcut(String target, String arguments, String linkPath, String options,
            boolean keepLinkPath) throws IOException {
        ShellServices_rrr.createShortcut(target, arguments, linkPath, options, keepLinkPath ? 1 : 0);
    }

    public static boolean available() {
        return ShellServices_rrr.available_qqrrrr() != 0;
    }

    /** The system's platform id (2 for Windows NT), -1 when unknown. */
    public static int platformId() {
        return ShellServices_rrr.osPlatformId_nnno();
    }

    /** Sends a message; attachments are path, name, path, name, ... */
    public static void sendMail(String subject, String[] recipients, String[] attachments, String text, int flags)
            throws IOException {
        ShellServices_rrr.sendMail_eeeeeeeff(subject, recipients, attachments, text, flags);
    }

    /** Opens the file with the verb (null: open); the process started, or null when there is none. */
    public static Process open(String file, String verb, String parameters, String directory) throws IOException {
        int peer = ShellServices_rrr.shellExecute_iiiiijjjjjjj(file, verb, parameters, directory);
        return peer == 0 ? null : new NativeProcess_ZZZZZYa(peer);
    }

    /** The folder's path, or null when it has none here. */
    public static String specialFolder(int folder) {
        return ShellServices_rrr.specialFolderPath_fggg(folder);
    }

    public static boolean userIsAdministrator() {
        return ShellServices_rrr.userIsAdministrator_aaaZaZb() != 0;
    }

    /** Tells the desktop that file associations changed. */
    public static void associationsChanged() {
        Notifyb.shellChangeNotify_aaaaaaaZaZaZaaXa(1, null);
    }

    /** Tells the desktop that the directory's contents changed. */
    public static void directoryChanged(String path) {
        Notifyb.shellChangeNotify_aaaaaaaZaZaZaaXa(2, new Object[] {path});
    }
}
