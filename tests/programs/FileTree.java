import java.io.File;
import java.io.IOException;

/**
 * Makes a directory tree in the current directory, walks and lists it,
 * queries lengths, times and flags, renames and deletes. Prints only what
 * does not depend on the machine: names relative to the scratch directory
 * and booleans derived from absolute paths and times.
 */
public class FileTree {
    static void sort(String[] names) {
        for (int i = 1; i < names.length; i++) {
            String name = names[i];
            int j = i - 1;
            while (j >= 0 && names[j].compareTo(name) > 0) {
                names[j + 1] = names[j];
                j--;
            }
            names[j + 1] = name;
        }
    }

    static void walk(File directory, String indent) {
        String[] names = directory.list();
        sort(names);
        for (int i = 0; i < names.length; i++) {
            File entry = new File(directory, names[i]);
            if (entry.isDirectory()) {
                System.out.println(indent + names[i] + "/");
                walk(entry, indent + "  ");
            } else {
                System.out.println(indent + names[i] + " file=" + entry.isFile() + " length=" + entry.length());
            }
        }
    }

    static void create(File file) throws IOException {
        System.out.println("create " + file.getPath() + ": " + file.createNewFile());
    }

    public static void main(String[] args) throws IOException {
        File root = new File("scratch");
        System.out.println("root exists before: " + root.exists());
        System.out.println("mkdir: " + root.mkdir() + " again: " + root.mkdir());
        File deep = new File(root, "src/main/java");
        System.out.println("mkdirs: " + deep.mkdirs() + " again: " + deep.mkdirs());
        create(new File(deep, "Main.java"));
        create(new File(deep, "Main.java"));
        create(new File(root, "README"));
        create(new File("scratch/src/notes.txt"));
        File docs = new File(root.getPath(), "docs");
        System.out.println("docs mkdir: " + docs.mkdir());
        create(new File(docs, "b.txt"));
        create(new File(docs, "a.txt"));
        try {
            new File(root, "missing/x.txt").createNewFile();
            System.out.println("no exception");
        } catch (IOException e) {
            System.out.println("IOException for a missing directory");
        }

        System.out.println("-- tree");
        walk(root, "");

        System.out.println("-- paths");
        File main = new File(deep, "Main.java");
        System.out.println("path: " + main.getPath());
        System.out.println("name: " + main.getName());
        System.out.println("parent: " + main.getParent());
        System.out.println("parent file: " + main.getParentFile().getName());
        System.out.println("absolute: " + main.isAbsolute() + " " + main.getAbsoluteFile().isAbsolute());
        System.out.println("absolute ends with path: " + main.getAbsolutePath().endsWith("/scratch/src/main/java/Main.java"));
        System.out.println("absolute exists: " + main.getAbsoluteFile().exists());
        System.out.println("normalised: " + new File("scratch//docs/").getPath());
        System.out.println("equal: " + new File("scratch//docs/").equals(docs) + " hash: "
            + (new File("scratch/docs").hashCode() == docs.hashCode()));
        System.out.println("toString: " + docs);
        System.out.println("root of relative: " + new File("scratch").getParent());
        System.out.println("separator: " + File.separator + " " + File.separatorChar);

        System.out.println("-- flags");
        System.out.println("dir: exists=" + docs.exists() + " isDirectory=" + docs.isDirectory() + " isFile=" + docs.isFile());
        System.out.println("file: canRead=" + main.canRead() + " canWrite=" + main.canWrite());
        File missing = new File(root, "nothing");
        System.out.println("missing: exists=" + missing.exists() + " isFile=" + missing.isFile() + " length="
            + missing.length() + " lastModified=" + missing.lastModified() + " canWrite=" + missing.canWrite()
            + " list=" + missing.list() + " delete=" + missing.delete());
        long time = 1234567890000L;
        System.out.println("setLastModified: " + main.setLastModified(time) + " read back: " + (main.lastModified() == time));
        System.out.println("setLastModified on missing: " + missing.setLastModified(time));
        System.out.println("recent: " + (docs.lastModified() > time));
        try {
            main.setLastModified(-1);
        } catch (IllegalArgumentException e) {
            System.out.println("negative time: " + e.getMessage());
        }

        System.out.println("-- rename and delete");
        File notes = new File(root, "src/notes.txt");
        File moved = new File(docs, "c.txt");
        System.out.println("rename: " + notes.renameTo(moved) + " old exists: " + notes.exists() + " new exists: "
            + moved.exists());
        File renamedDir = new File(root, "documents");
        System.out.println("rename dir: " + docs.renameTo(renamedDir) + " " + docs.exists() + " " + renamedDir.isDirectory());
        File[] files = renamedDir.listFiles();
        String[] names = new String[files.length];
        for (int i = 0; i < files.length; i++) {
            names[i] = files[i].getPath();
        }
        sort(names);
        for (int i = 0; i < names.length; i++) {
            System.out.println("listed: " + names[i]);
        }
        System.out.println("delete non-empty: " + renamedDir.delete());
        walk(root, "  ");
        deleteTree(root);
        System.out.println("root exists after: " + root.exists());
    }

    static void deleteTree(File file) {
        String[] children = file.list();
        if (children != null) {
            sort(children);
            for (int i = 0; i < children.length; i++) {
                deleteTree(new File(file, children[i]));
            }
        }
        System.out.println("delete " + file.getPath() + ": " + file.delete());
    }
}
