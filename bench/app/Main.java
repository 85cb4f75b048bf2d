// The application every launcher in the launch-cost comparison starts: it returns at once, so
// what is measured is the cost of getting into main and out of the process.
public class Main {
  public static void main(String[] args) {}
}
