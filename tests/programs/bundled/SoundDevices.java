import ixo.media.SoundFormat;
import ixo.media.SoundOutput_Q;
import ixo.media.SoundPlayer;
import ixo.media.SoundRecorder;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.lang.reflect.Field;

// Plays a buffer into the WAV file of the output device and reads its
// samples back, records from the fixture WAV file, and checks that ranges,
// operations and device kinds are refused rather than acted on.
public class SoundDevices {
  public static void main(String[] args) throws Exception {
    SoundFormat format = new SoundFormat(8000, 8, 1);
    SoundPlayer player = new SoundPlayer(format);
    System.out.println("sizes: " + format.bufferSizeInFrames() + " " + format.periodSizeInFrames());
    System.out.println("frame size " + player.frameSize() + ", free " + player.freeFrames());
    System.out.println("volume 70000, -1: " + Integer.toHexString(player.volume(70000, -1)));
    try {
      player.write(new byte[4000], 0, 4000, false);
      System.out.println("no exception");
    } catch (IOException e) {
      System.out.println("more than the buffer holds: " + e.getMessage());
    }
    byte[] samples = new byte[400];
    for (int i = 0; i < samples.length; i++) {
      samples[i] = (byte) (i * 7);
    }
    System.out.println("write: " + player.write(samples, 0, 300, false) + ", last: "
        + player.write(samples, 300, 100, true));
    int[][] ranges = {{390, 20}, {-1, 5}, {0, -1}, {400, 1}};
    for (int i = 0; i < ranges.length; i++) {
      try {
        player.write(samples, ranges[i][0], ranges[i][1], false);
        System.out.println("no exception");
      } catch (ArrayIndexOutOfBoundsException e) {
        System.out.println("range " + ranges[i][0] + ", " + ranges[i][1] + ": ArrayIndexOutOfBoundsException");
      }
    }
    // A player's id with the input bit is no recorder.
    Field device = SoundPlayer.class.getDeclaredField("device");
    device.setAccessible(true);
    try {
      SoundOutput_Q.soun_N(device.getInt(player), new byte[10], 0, 10, 2 | 0x80000000);
      System.out.println("no exception");
    } catch (Exception e) {
      System.out.println("player as recorder: " + e.getMessage());
    }
    try {
      player.operation(null, 0, 0, 7);
      System.out.println("no exception");
    } catch (IOException e) {
      System.out.println("operation 7: " + e.getMessage());
    }
    for (int i = 0; i < 500 && !player.done(); i++) {
      Thread.sleep(10);
    }
    System.out.println("done: " + player.done() + ", position " + player.position() + " ms");
    player.finish();
    byte[] file = read(System.getenv("WORK") + "/out.wav");
    int data = indexOf(file, "data");
    int length = littleInt(file, data + 4);
    boolean same = length == samples.length;
    for (int i = 0; same && i < length; i++) {
      same = file[data + 8 + i] == samples[i];
    }
    System.out.println("played " + length + " bytes, as written: " + same);

    SoundRecorder recorder = new SoundRecorder(new SoundFormat(8000, 8, 1));
    try {
      recorder.operation(null, 0, 100, 9);
      System.out.println("no exception");
    } catch (IOException e) {
      System.out.println("wait for space on a recorder: " + e.getMessage());
    }
    recorder.start();
    byte[] recorded = new byte[50];
    int got = 0;
    for (int i = 0; i < 500 && got < 40; i++) {
      got += recorder.read(recorded, 5 + got, Math.min(10, 40 - got));
      Thread.sleep(5);
    }
    boolean fixture = got == 40 && recorded[4] == 0 && recorded[45] == 0;
    for (int i = 0; fixture && i < 40; i++) {
      fixture = (recorded[5 + i] & 0xff) == ((0x80 + 3 * i) & 0xff);
    }
    System.out.println("recorded " + got + " bytes at offset 5, as in the fixture: " + fixture);
    try {
      recorder.read(recorded, 45, 10);
      System.out.println("no exception");
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("read past the array: ArrayIndexOutOfBoundsException");
    }
    recorder.finish();
  }

  static byte[] read(String path) throws IOException {
    FileInputStream in = new FileInputStream(path);
    byte[] bytes = new byte[(int) new File(path).length()];
    int n = 0;
    while (n < bytes.length) {
      n += in.read(bytes, n, bytes.length - n);
    }
    in.close();
    return bytes;
  }

  static int indexOf(byte[] bytes, String tag) {
    for (int i = 12; i + 4 <= bytes.length; i++) {
      if (new String(bytes, i, 4).equals(tag)) {
        return i;
      }
    }
    return -1;
  }

  static int littleInt(byte[] bytes, int at) {
    return (bytes[at] & 0xff) | (bytes[at + 1] & 0xff) << 8 | (bytes[at + 2] & 0xff) << 16 | (bytes[at + 3] & 0xff) << 24;
  }
}
