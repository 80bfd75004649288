import { viewStore } from "../stores/viewStore";
import { Checkbox } from "../widgets/Checkbox";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { ChevronDownIcon, FilterIcon } from "../widgets/icons";
import { Menu, MenuSeparator } from "../widgets/Menu";
import { EngineIcon } from "./EngineIcon";
import { ENGINES, ENVIRONMENTS } from "../engines";

const ENVIRONMENT_OPTIONS = [
  { value: "", label: "All" },
  ...ENVIRONMENTS,
  { value: "none", label: "None" },
];

/** Clears the search, tags, engines, environment and folder: back to the top level. */
export function clearAllFilters(): void {
  viewStore.getState().clearFilters();
}

/** Engine and environment filters. */
export function FiltersMenu() {
  const activeDbTypes = viewStore((state) => state.activeDbTypes);
  const environment = viewStore((state) => state.activeEnvironment);
  const count = activeDbTypes.length + (environment ? 1 : 0);

  return (
    <Menu
      triggerClassName={count > 0 ? "btn btn--filter btn--filter-active" : "btn btn--filter"}
      label={
        <>
          <FilterIcon size="1rem" />
          <span>Filters</span>
          {count > 0 && <span className="count-badge">{count}</span>}
          <ChevronDownIcon size="0.9rem" className="btn__chevron" />
        </>
      }
    >
      {(close) => (
        <>
          <div className="menu__heading">Database</div>
          {ENGINES.map(({ id, label }) => (
            <Checkbox
              key={id}
              checked={activeDbTypes.includes(id)}
              onChange={() => viewStore.getState().toggleDbType(id)}
            >
              <EngineIcon dbType={id} size="sm" />
              <span>{label}</span>
            </Checkbox>
          ))}
          <MenuSeparator />
          <label className="menu__field">
            <span className="menu__heading">Environment</span>
            <ChoiceSelect
              className="select"
              aria-label="Environment filter"
              value={environment ?? ""}
              onChoose={(chosen) => viewStore.getState().setEnvironment(chosen || null)}
            >
              {ENVIRONMENT_OPTIONS.map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </ChoiceSelect>
          </label>
          <MenuSeparator />
          <button
            type="button"
            className="menu__item"
            onClick={() => {
              clearAllFilters();
              close();
            }}
          >
            <span className="menu__label">Clear all</span>
          </button>
        </>
      )}
    </Menu>
  );
}
