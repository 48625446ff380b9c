import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { keepFocusThroughBusy } from './dialogs';
import { App } from './shell/App';
import { MemoryRouter } from './shell/router';
import './styles/theme.css';
import './styles/shared.css';
import './dialogs/focus.css';

document.title = 'Veltrane Chess Coach';
keepFocusThroughBusy();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <MemoryRouter>
      <App />
    </MemoryRouter>
  </StrictMode>,
);
