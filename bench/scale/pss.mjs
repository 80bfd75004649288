// The PSS of all the program's processes: the program, its WebKit web and network processes
// and its reaper, read from /proc, as the kernel counts it.
import fs from "node:fs";

function children() {
  const byParent = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      byParent.set(parent, [...(byParent.get(parent) ?? []), Number(entry)]);
    } catch {
      // The process ended while we looked.
    }
  }
  return byParent;
}

/** The program's process and every process below it. */
function processes(app) {
  const byParent = children();
  const found = [...app.running()];
  for (let i = 0; i < found.length; i++) found.push(...(byParent.get(found[i]) ?? []));
  return found;
}

/** The sum of the named lines of a process's smaps_rollup, in bytes. */
function rollupOf(pid, names) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return names.reduce((sum, name) => sum + Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(rollup)?.[1] ?? 0) * 1024, 0);
  } catch {
    return 0;
  }
}

const pssOf = (pid) => rollupOf(pid, ["Pss"]);
const unsharedOf = (pid) => rollupOf(pid, ["Private_Clean", "Private_Dirty"]);
const total = (app) => processes(app).reduce((sum, pid) => sum + pssOf(pid), 0);

export const programPss = {
  total,
  /**
   * The pages no other process shares. PSS gives each process a share of the library pages it
   * maps with every other process on the machine, so it moves as other programs come and go;
   * this does not.
   */
  privateTotal: (app) => processes(app).reduce((sum, pid) => sum + unsharedOf(pid), 0),
  /** "PSS/unshared" in MB by process name, for tracing. */
  byProcess(app) {
    const sums = {};
    for (const pid of processes(app)) {
      let name = "?";
      try {
        name = fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      } catch {}
      const sum = (sums[name] ??= { pss: 0, unshared: 0 });
      sum.pss += pssOf(pid);
      sum.unshared += unsharedOf(pid);
    }
    const mb = (bytes) => Math.round(bytes / 1048576);
    return Object.fromEntries(Object.entries(sums).map(([name, sum]) => [name, `${mb(sum.pss)}/${mb(sum.unshared)}`]));
  },
  /** Samples the total every quarter second; past `ceiling` the program is ended. */
  sampler(app, ceiling) {
    const state = { peak: total(app), gaveUp: false };
    const timer = setInterval(() => {
      const now = total(app);
      state.peak = Math.max(state.peak, now);
      if (now > ceiling && !state.gaveUp) {
        state.gaveUp = true;
        programPss.kill(app);
      }
    }, 250);
    state.stop = () => clearInterval(timer);
    return state;
  },
  kill(app) {
    for (const pid of processes(app)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // Already gone.
      }
    }
  },
};
