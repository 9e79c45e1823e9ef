import avatarscene.AvatarScene;
import avatarscene.SceneBridge;
import java.lang.management.ManagementFactory;

/**
 * One JNI round trip: a Java call to the scene (send Echo, then one frame on the scene's thread) and
 * its callback line back to Java, in ns; against one frame without a call. Lines are delivered
 * straight on the scene's thread (an executor that runs at once), so the round trip ends when step
 * returns. Run: java -Djava.library.path=DIR -cp avatarscene.jar:jni_round_trip.jar JniRoundTrip
 */
public final class JniRoundTrip {
  static final class Counter extends SceneBridge {
    volatile int lines;

    @Override
    public void sendMessage(String message) {
      ++lines;
    }
  }

  static long allocatedBytes() {
    return ((com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean()).getCurrentThreadAllocatedBytes();
  }

  public static void main(String[] args) {
    Counter counter = new Counter();
    AvatarScene scene = AvatarScene.create(null, counter, Runnable::run);
    final int n = 200_000;
    for (int round = 0; round < 3; ++round) {  // the first rounds warm the JIT up
      long bytes = allocatedBytes();
      long start = System.nanoTime();
      for (int i = 0; i < n; ++i) {
        scene.send(AvatarScene.MANAGER, "Echo", "x");
        scene.step(1);
      }
      long trip = System.nanoTime() - start;
      long tripBytes = allocatedBytes() - bytes;
      start = System.nanoTime();
      for (int i = 0; i < n; ++i) scene.step(1);
      long frame = System.nanoTime() - start;
      System.out.printf("round %d: round trip %d ns (caller allocates %d bytes), a frame alone %d ns, difference %d ns%n",
          round, trip / n, tripBytes / n, frame / n, (trip - frame) / n);
    }
    if (counter.lines != 3 * n) throw new AssertionError("lines: " + counter.lines);
    scene.close();
  }
}
