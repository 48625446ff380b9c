import { AppLogo } from './AppLogo';
import { useRouter } from './router';
import { ThemeToggle } from './ThemeToggle';

const ITEMS = [
  { label: 'Game Review', path: '/games', activeOn: ['/games', '/'] },
  { label: 'Settings', path: '/settings', activeOn: ['/settings'] },
];

/** Top bar; `onOpenSettings` runs before navigating to Settings so the page is rebuilt on each visit. */
export function NavBar({ onOpenSettings }: { onOpenSettings(): void }) {
  const { path, push } = useRouter();
  return (
    <nav className="nav-bar">
      <div className="nav-bar__brand">
        <AppLogo size={28} />
        <span className="nav-bar__name">Veltrane Chess Coach</span>
      </div>
      <div className="nav-bar__items">
        {ITEMS.map((item) => {
          const active = item.activeOn.includes(path);
          return (
            <button
              key={item.path}
              type="button"
              className={active ? 'nav-bar__item nav-bar__item--active' : 'nav-bar__item'}
              aria-current={active ? 'page' : undefined}
              onClick={() => {
                if (item.path === '/settings') onOpenSettings();
                push(item.path);
              }}
            >
              {item.label}
            </button>
          );
        })}
        <ThemeToggle />
      </div>
    </nav>
  );
}
