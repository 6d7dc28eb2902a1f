// The program's clock: local time of day, or with ?clock=HH:MM:SS[.hh] a test clock
// that starts there and moves on exactly by each sleep of the program, so that every
// run deals alike.
/**
 * @param {string | null} start ?clock's value, or null
 * @returns {{ test: boolean, timeOfDay(): number[], sleep(milliseconds: number): Promise<void> }}
 */
export function makeClock(start) {
  const match = start ? /^(\d{1,2}):(\d{2}):(\d{2})(?:\.(\d{1,2}))?$/.exec(start) : null;
  if (!match) {
    return {
      test: false,
      timeOfDay() {
        const d = new Date();
        return [d.getHours(), d.getMinutes(), d.getSeconds(), Math.floor(d.getMilliseconds() / 10)];
      },
      sleep(milliseconds) {
        return new Promise((resolve) => setTimeout(resolve, milliseconds));
      },
    };
  }
  const hundredths = match[4] ? Number(match[4].padEnd(2, '0')) : 0;
  let now = ((Number(match[1]) * 60 + Number(match[2])) * 60 + Number(match[3])) * 1000 + hundredths * 10;
  return {
    test: true,
    timeOfDay() {
      const day = Math.floor(now) % 86400000;
      return [Math.floor(day / 3600000), Math.floor(day / 60000) % 60, Math.floor(day / 1000) % 60,
        Math.floor(day / 10) % 100];
    },
    sleep(milliseconds) {
      now += milliseconds;
      return new Promise((resolve) => setTimeout(resolve, 0));
    },
  };
}
