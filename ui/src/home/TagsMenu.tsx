import { catalogStore } from "../stores/catalogStore";
import { orderedTags } from "../stores/catalog";
import { viewStore } from "../stores/viewStore";
import { ChevronDownIcon, TagIcon } from "../widgets/icons";
import { Menu, MenuSeparator } from "../widgets/Menu";
import { Checkbox } from "../widgets/Checkbox";

/** Tag filter: every tag in display order as a checkbox. */
export function TagsMenu() {
  const tags = catalogStore((state) => state.tags);
  const tagOrder = catalogStore((state) => state.tagOrder);
  const activeTagIds = viewStore((state) => state.activeTagIds);
  const count = activeTagIds.length;
  const openSettings = () => viewStore.getState().openSettings();

  return (
    <Menu
      triggerClassName={count > 0 ? "btn btn--filter btn--filter-active" : "btn btn--filter"}
      label={
        <>
          <TagIcon size="1rem" />
          <span>Tags</span>
          {count > 0 && <span className="count-badge">{count}</span>}
          <ChevronDownIcon size="0.9rem" className="btn__chevron" />
        </>
      }
    >
      {(close) =>
        tags.length === 0 ? (
          <div className="menu__empty">
            <span>No tags yet</span>
            <button
              type="button"
              className="link-button"
              onClick={() => {
                close();
                openSettings();
              }}
            >
              Create in Settings
            </button>
          </div>
        ) : (
          <>
            <div className="menu__scroll">
              {orderedTags(tags, tagOrder).map((tag) => (
                <Checkbox
                  key={tag.id}
                  checked={activeTagIds.includes(tag.id)}
                  onChange={() => viewStore.getState().toggleTag(tag.id)}
                >
                  <span className="tag-dot" style={{ background: tag.color }} />
                  <span>{tag.name}</span>
                </Checkbox>
              ))}
            </div>
            <MenuSeparator />
            <button
              type="button"
              className="menu__item"
              onClick={() => {
                close();
                openSettings();
              }}
            >
              <span className="menu__label">Manage tags</span>
            </button>
          </>
        )
      }
    </Menu>
  );
}
