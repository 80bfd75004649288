// Search-to-render time of the home view with 2,000 saved connections, in jsdom.
// Prints the virtualised grid's figure beside the reference of drawing every
// matching card, measured in the same run.
import { act, render } from "@testing-library/react";
import { expect, test } from "vitest";
import { ConnectionCard } from "../../ui/src/home/ConnectionCard";
import { HomeView } from "../../ui/src/home/HomeView";
import { catalogStore } from "../../ui/src/stores/catalogStore";
import { filterConnections } from "../../ui/src/stores/catalog";
import { viewStore } from "../../ui/src/stores/viewStore";
import { connection, tag } from "../../ui/src/test/records";

const COUNT = 2000;
const ROUNDS = 5;
const QUERIES = ["service", "service-1", "10.1.4", "redis", "prod", "service-19", ""];
const ENGINES = ["postgresql", "mysql", "mariadb", "sqlite", "redis"];

const tags = [tag("t1", "billing"), tag("t2", "analytics"), tag("t3", "legacy")];
const connections = Array.from({ length: COUNT }, (_, i) =>
  connection({
    id: `c${i}`,
    name: `service-${String(i).padStart(4, "0")}`,
    host: `10.1.${i % 250}.${i % 200}`,
    db_type: ENGINES[i % ENGINES.length]!,
    environment: ["production", "staging", null][i % 3]!,
    tag_ids: i % 4 === 0 ? ["t1"] : i % 4 === 1 ? ["t2", "t3"] : [],
  }),
);

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function measure(run: (query: string) => void): number {
  const samples: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    for (const query of QUERIES) {
      const start = performance.now();
      run(query);
      samples.push(performance.now() - start);
    }
  }
  return median(samples);
}

// What the grid would cost without drawing only the visible rows.
function EveryCard({ query }: { query: string }) {
  const tagsById = new Map(tags.map((t) => [t.id, t]));
  const shown = filterConnections(connections, tags, {
    searchQuery: query,
    activeTagIds: [],
    activeDbTypes: [],
    activeEnvironment: null,
  });
  const noop = () => {};
  return (
    <div>
      {shown.map((c) => (
        <ConnectionCard
          key={c.id}
          connection={c}
          tagsById={tagsById}
          selected={false}
          selectionActive={false}
          dragging={false}
          onOpen={noop}
          onToggleSelect={noop}
          onToggleTag={noop}
          onDragStart={noop}
          onEdit={noop}
          onDelete={noop}
        />
      ))}
    </div>
  );
}

test("search to render with 2,000 saved connections", () => {
  catalogStore.setState({ connections, tags, folders: [], recent: [], loaded: true });
  const home = render(<HomeView />);
  const virtualised = measure((query) => act(() => viewStore.getState().setSearchQuery(query)));
  const drawn = document.querySelector(".home-card-grid")?.getAttribute("data-drawn-cards");
  home.unmount();

  const reference = render(<EveryCard query="" />);
  const everyCard = measure((query) => reference.rerender(<EveryCard query={query} />));
  reference.unmount();

  console.log(
    [
      `home search-to-render, ${COUNT} connections, jsdom, median of ${ROUNDS * QUERIES.length}:`,
      `  virtualised grid      ${virtualised.toFixed(1)} ms (${drawn} of ${COUNT} cards drawn for the empty search)`,
      `  reference: every card ${everyCard.toFixed(1)} ms   ratio ${(virtualised / everyCard).toFixed(3)}`,
    ].join("\n"),
  );
  expect(Number(drawn)).toBeGreaterThan(0);
  expect(virtualised).toBeGreaterThan(0);
});
