// The demo application: prints the arguments it received and the runtime the launcher chose.
package demo;

import java.awt.BorderLayout;
import java.awt.GraphicsEnvironment;
import java.lang.management.ManagementFactory;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.SwingUtilities;
import javax.swing.Timer;

/** The sample desktop application that the demo starts through the launcher. */
public final class DemoApp {
  private DemoApp() {}

  public static void main(String[] args) throws Exception {
    System.out.println("Hello from the demo application, started in the launcher's own process.");
    System.out.println("Arguments received: " + args.length);
    for (int i = 0; i < args.length; i++) {
      System.out.println("  [" + i + "] \"" + args[i] + "\" (" + args[i].length() + " characters)");
    }
    System.out.println("Java version: " + System.getProperty("java.version"));
    System.out.println("Java home:    " + System.getProperty("java.home"));
    System.out.println("Greeting:     " + System.getProperty("demo.greeting"));
    System.out.println("User options: " + System.getProperty("jlaunch.userOptionsFile"));
    System.out.println("VM options:");
    for (String option : ManagementFactory.getRuntimeMXBean().getInputArguments()) {
      System.out.println("  " + option);
    }
    if (GraphicsEnvironment.isHeadless()) {
      System.out.println("No display: no window this time.");
      return;
    }
    // With a display, a small window that closes itself, so the demo always ends.
    SwingUtilities.invokeAndWait(() -> {
      JFrame frame = new JFrame("jlaunch demo");
      frame.add(new JLabel("Started by jlaunch on Java " + System.getProperty("java.version")),
          BorderLayout.CENTER);
      frame.setSize(360, 120);
      frame.setLocationRelativeTo(null);
      frame.setDefaultCloseOperation(JFrame.DISPOSE_ON_CLOSE);
      frame.setVisible(true);
      new Timer(3000, e -> frame.dispose()).start();
    });
    System.out.println("Window opened; it closes by itself after three seconds.");
  }
}
