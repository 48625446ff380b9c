import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

function App() {
  return <main data-app-ready="true">Veltrane Chess Coach</main>;
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
