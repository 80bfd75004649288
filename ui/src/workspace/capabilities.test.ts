import { describe, expect, it } from "vitest";
import { CAPABILITY_KEYS, capabilitiesOf, railViewsFor } from "./capabilities";

const trueKeys = (dbType: string | null) =>
  CAPABILITY_KEYS.filter((key) => capabilitiesOf(dbType)[key]).sort();

describe("engine capabilities", () => {
  it.each([
    [
      "postgresql",
      "explorer queries objects visualizer tools editing import ddl objectCrud maintenance roles tableManagement",
    ],
    ["mysql", "explorer queries editing import ddl tools"],
    ["mariadb", "explorer queries editing import ddl tools"],
    ["sqlite", "explorer queries visualizer editing import ddl tools tableManagement"],
    ["redis", ""],
    ["oracle", ""],
    ["constructor", ""],
    [null, ""],
  ])("%s", (dbType, expected) => {
    expect(trueKeys(dbType)).toEqual(expected.split(" ").filter(Boolean).sort());
    // Every key is present, true or false.
    expect(Object.keys(capabilitiesOf(dbType)).sort()).toEqual([...CAPABILITY_KEYS].sort());
  });

  it.each([
    ["postgresql", ["Explorer", "Queries", "Schema Visualizer", "Objects", "Tools"]],
    ["sqlite", ["Explorer", "Queries", "Schema Visualizer", "Tools"]],
    ["mysql", ["Explorer", "Queries", "Tools"]],
    ["mariadb", ["Explorer", "Queries", "Tools"]],
    ["redis", []],
  ])("the rail of %s", (dbType, labels) => {
    expect(railViewsFor(capabilitiesOf(dbType)).map((entry) => entry.label)).toEqual(labels);
  });
});
